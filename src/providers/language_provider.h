#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

class QWidget;

namespace trevalo {

// Holds the interface language code. "en" from construction until load()
// has read the stored language (or, with none stored, the desktop's language
// when the program has it) and made its messages current; notifies through
// changed().
class LanguageProvider : public QObject {
    Q_OBJECT
public:
    // When the stored language is read: on the next turn of the event
    // loop, or when load() is called.
    enum class Loading { Soon, WhenAsked };

    explicit LanguageProvider(QObject *parent = nullptr, Loading loading = Loading::Soon);

    QString currentLanguage() const { return currentLanguage_; }
    // Reads the stored language and makes its messages current; only the
    // first call does.
    void load();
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
    bool loadStarted_ = false;
};

} // namespace trevalo
