#pragma once

#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <QCoro/QCoroTask>

#include <memory>

class QTranslator;

namespace trevalo {

class EditorPage;
class LanguageProvider;
class Navigator;
class ScaffoldMessenger;
class ThemeProvider;

// The root of the interface: the window with the theme and language
// holders, the navigator with the named routes (opened at "/", the splash
// screen), and the message area at its foot. It follows both holders: a
// theme change cross-fades over 200 ms, a language change switches the
// locale and asks every widget to translate itself again.
//
// The first frame (the splash on black) needs neither the theme nor the
// locale, so both are applied right after it, with the values the holders
// have by then; a dialog opened before that applies them at once.
class StartApp : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kThemeFadeMs = 200;
    // A window that is not painted by then is treated as shown.
    static constexpr int kFirstFrameWaitMs = 250;
    // The program's window never gets smaller than this.
    static constexpr QSize kMinimumSize{300, 600};

    explicit StartApp(QWidget *parent = nullptr);
    ~StartApp() override;

    ThemeProvider *themeProvider() const { return themeProvider_; }
    LanguageProvider *languageProvider() const { return languageProvider_; }
    Navigator *navigator() const { return navigator_; }
    ScaffoldMessenger *messenger() const { return messenger_; }

    // The frame the widget belongs to; for none (or a widget outside every
    // frame) the frame named by navigatorKey, if any.
    static StartApp *of(const QWidget *widget = nullptr);

    // Applies the holders' theme and language now, unless that is done.
    void ensureLookApplied();
    bool isLookApplied() const { return lookApplied_; }

    // Places the window as it was when the program last ended (see
    // placeWindow), and keeps its size and place for the next run when it goes.
    void placeAsLastTime(const QList<QRect> &screenFrames);

Q_SIGNALS:
    // Once, right after the window's first frame, the look applied.
    void firstFrameShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A close request while editors are in edit mode asks each of them
    // first; the window closes when every one was saved or discarded, and
    // stays at the first question closed unanswered or save that failed.
    void closeEvent(QCloseEvent *event) override;

private:
    QCoro::Task<> closeAfterAsking(QList<QPointer<EditorPage>> unsaved);
    void firstFrame();
    void rebuild();
    void applyLanguage(const QString &code);
    void crossFade();

    ThemeProvider *themeProvider_;
    LanguageProvider *languageProvider_;
    Navigator *navigator_;
    ScaffoldMessenger *messenger_;
    bool lookApplied_ = false;
    bool firstFrameSeen_ = false;
    bool darkApplied_ = true;
    bool askingToClose_ = false;
    bool closeAllowed_ = false;
    bool keepsPlace_ = false;
    QString languageApplied_;
    std::unique_ptr<QTranslator> qtTranslator_;
    QPointer<QWidget> fade_;
};

// Places a window that is not shown yet: the stored geometry (from
// QWidget::saveGeometry) when its normal frame lies on one of the screens'
// visible frames; else maximised, with a normal frame that fits the first
// screen, centred on it (with no screen, the frame it has).
void placeWindow(QWidget &window, const QList<QRect> &screenFrames, const QByteArray &stored);

// The program's start: the frame placed as last time (or maximised on the
// first screen) at no less than kMinimumSize, shown; the display kept awake
// from its first frame on.
std::unique_ptr<StartApp> startProgram();

} // namespace trevalo
