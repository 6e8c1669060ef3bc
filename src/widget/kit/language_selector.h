#pragma once

#include <QMenu>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace trevalo {

class ElidedLabel;
class LanguageProvider;

// Shows the interface language by name; pressing it (while enabled) opens
// the menu of the interface languages, as do Enter, Space and Alt+Down when
// it has the focus. A choice changes the language of the whole program and
// downloads both catalogues again; Escape closes the menu without one.
// Screen readers read it as a combo box named "Language" whose value is the
// language in use.
class LanguageSelector : public QWidget {
    Q_OBJECT
public:
    // Without a holder, the holder of the frame it belongs to.
    explicit LanguageSelector(bool enabled, LanguageProvider *holder = nullptr, QWidget *parent = nullptr);

    QString shownText() const;
    bool isChoosable() const { return enabled_; }
    // Usable (pressing opens the menu, Tab stops on it) or faded.
    void setChoosable(bool choosable);
    // The menu of the languages as it is now, built afresh.
    QMenu *buildMenu();
    // Opens the menu under the selector, on the language in use.
    void popUp();
    // Acts on a choice from the menu.
    void choose(const QString &code);
    // What a choice does: makes the language current through the holder
    // (when there is one) and downloads both catalogues again, each download
    // replacing one still running for an earlier language.
    static void switchLanguage(LanguageProvider *holder, const QString &code);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    LanguageProvider *holder() const;
    QString currentCode() const;
    void refresh();

    bool enabled_;
    QPointer<QMenu> menu_;
    QPointer<LanguageProvider> holder_;
    ElidedLabel *label_;
};

} // namespace trevalo
