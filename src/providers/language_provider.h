#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

class QWidget;

namespace trevalo {

// Holds the interface language code. "en" from construction until the
// stored language (or, with none stored, the desktop's language when the
// program has it) has been loaded and its messages made current; notifies
// through changed().
class LanguageProvider : public QObject {
    Q_OBJECT
public:
    explicit LanguageProvider(QObject *parent = nullptr);

    QString currentLanguage() const { return currentLanguage_; }
    // Makes another language current: stores it, loads its messages, then
    // notifies. The current code changes nothing.
    QCoro::Task<void> changeLanguage(QString code);

    // As ThemeProvider::of.
    static LanguageProvider *of(const QWidget *widget = nullptr);

    // The language part of a locale name or tag ("de_DE.UTF-8", "pt-BR"),
    // lower-cased, with a deprecated code replaced by its preferred one
    // ("mo" becomes "ro", "iw" "he").
    static QString canonicalLanguageCode(const QString &localeName);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> loadLanguage();

    QString currentLanguage_ = QStringLiteral("en");
};

} // namespace trevalo
