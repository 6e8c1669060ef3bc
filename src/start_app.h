#pragma once

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QRect>

#include <memory>

class QTranslator;

namespace trevalo {

class LanguageProvider;
class Navigator;
class ScaffoldMessenger;
class ThemeProvider;

// The root of the interface: the window with the theme and language
// holders, the navigator with the named routes (opened at "/", the splash
// screen), and the message area at its foot. It follows both holders: a
// theme change cross-fades over 200 ms, a language change switches the
// locale and asks every widget to translate itself again.
class StartApp : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kThemeFadeMs = 200;

    explicit StartApp(QWidget *parent = nullptr);
    ~StartApp() override;

    ThemeProvider *themeProvider() const { return themeProvider_; }
    LanguageProvider *languageProvider() const { return languageProvider_; }
    Navigator *navigator() const { return navigator_; }
    ScaffoldMessenger *messenger() const { return messenger_; }

    // The frame the widget belongs to; for none (or a widget outside every
    // frame) the frame named by navigatorKey, if any.
    static StartApp *of(const QWidget *widget = nullptr);

private:
    void rebuild();
    void applyLanguage(const QString &code);
    void crossFade();

    ThemeProvider *themeProvider_;
    LanguageProvider *languageProvider_;
    Navigator *navigator_;
    ScaffoldMessenger *messenger_;
    bool darkApplied_ = true;
    QString languageApplied_;
    std::unique_ptr<QTranslator> qtTranslator_;
    QPointer<QWidget> fade_;
};

// Sets the window to the first screen's visible frame; with no screen it
// keeps the frame it has.
void applyScreenFrame(QWidget &window, const QList<QRect> &screenFrames);

// The program's start: the display kept awake, the frame on the first
// screen at no less than 300 by 600, shown.
std::unique_ptr<StartApp> startProgram();

} // namespace trevalo
