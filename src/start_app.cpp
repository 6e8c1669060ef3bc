#include "start_app.h"

#include "controller/detached.h"
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "controller/platform.h"
#include "controller/qt_texts.h"
#include "controller/shared_preferences.h"
#include "page/exercises/exercise_list_page.h"
#include "page/foods/food_list_page.h"
#include "providers/language_provider.h"
#include "providers/theme_provider.h"
#include "routes/app_keys.h"
#include "routes/app_routes.h"
#include "routes/navigator.h"
#include "styles/app_fonts.h"
#include "styles/app_theme.h"
#include "widget/kit/accessible_places.h"
#include "widget/kit/custom_snack_bar.h"
#include "widget/kit/editor_kit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDataStream>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLocale>
#include <QPropertyAnimation>
#include <QShortcut>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <optional>

namespace trevalo {

StartApp::StartApp(QWidget *parent) : QMainWindow(parent)
{
    // The desktop's brightness is read from its palette, before ours replaces it.
    platform();

    setObjectName(QStringLiteral("startApp"));
    setWindowTitle(QStringLiteral("Trevalo"));
    // Screen readers and magnifiers get places in device pixels.
    scaleAccessiblePlaces();

    themeProvider_ = new ThemeProvider(this);
    // Its messages are read once the first frame is on screen.
    languageProvider_ = new LanguageProvider(this, LanguageProvider::Loading::WhenAsked);
    navigator_ = new Navigator(this);
    setCentralWidget(navigator_);
    messenger_ = new ScaffoldMessenger(this);

    navigatorKey().attach(navigator_);
    scaffoldMessengerKey().attach(messenger_);
    installSnackSink();

    // Dark and English until the holders have loaded; applied after the
    // first frame, by when the theme usually has and the language is read.
    resetThemeInForce();
    navigator_->setRoutes(AppRoutes::routes());
    // A downloaded or restored catalogue is copied and sorted for its page
    // while nothing else runs, so the page opens at once.
    setCatalogueReplacedHandler([] {
        FoodListPage::prepareCatalogue();
        ExerciseListPage::prepareCatalogue();
    });
    connect(themeProvider_, &ThemeProvider::changed, this, &StartApp::rebuild);
    connect(languageProvider_, &LanguageProvider::changed, this, &StartApp::rebuild);

    // Ctrl+Q closes the window as its close button does: unsaved edits are
    // asked about first.
    auto *quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QShortcut::activated, this, &QWidget::close);

    // Set before the splash's own wait, so the look comes before its sequence.
    qApp->installEventFilter(this);
    QTimer::singleShot(kFirstFrameWaitMs, this, &StartApp::firstFrame);

    // The initial route opens once; rebuilds keep the stack of pages.
    navigator_->pushNamed(QStringLiteral("/"));
}

StartApp::~StartApp()
{
    if (keepsPlace_)
        storeWindowGeometry(saveGeometry());
    setCatalogueReplacedHandler({});
    navigatorKey().detach(navigator_);
    scaffoldMessengerKey().detach(messenger_);
}

void StartApp::closeEvent(QCloseEvent *event)
{
    if (closeAllowed_) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The pages higher in the stack were made later: those are asked first.
    QList<QPointer<EditorPage>> unsaved;
    bool busy = false;
    for (EditorPage *page : findChildren<EditorPage *>()) {
        if (!page->isEditing())
            continue;
        unsaved.prepend(page);
        busy = busy || page->isAsking() || page->isSaving();
    }
    if (unsaved.isEmpty()) {
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    // A question already open or a save under way is seen through first.
    if (!askingToClose_ && !busy)
        startDetached(closeAfterAsking(std::move(unsaved)), "Closing the window");
}

QCoro::Task<> StartApp::closeAfterAsking(QList<QPointer<EditorPage>> unsaved)
{
    QPointer<StartApp> self(this);
    askingToClose_ = true;
    for (const QPointer<EditorPage> &page : unsaved) {
        if (!page || !page->isEditing())
            continue;
        const ConfirmAnswer answer = co_await page->confirmChangesDialog();
        if (!self)
            co_return;
        // A closed question keeps the window and the edits; so does a failed
        // save, with its entries. "No" has discarded: on to the next editor.
        if (answer.cancelled || (answer.saved && !answer.success)) {
            askingToClose_ = false;
            co_return;
        }
    }
    askingToClose_ = false;
    // Closed without asking again.
    closeAllowed_ = true;
    close();
    if (self)
        closeAllowed_ = false;
}

StartApp *StartApp::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *frame = qobject_cast<StartApp *>(const_cast<QWidget *>(w)))
            return frame;
    }
    const Navigator *navigator = navigatorKey().currentState();
    return navigator ? qobject_cast<StartApp *>(navigator->window()) : nullptr;
}

bool StartApp::eventFilter(QObject *watched, QEvent *event)
{
    // The first paint of a widget of this window; what follows it waits
    // until that frame is on screen.
    if (event->type() == QEvent::Paint && !firstFrameSeen_ && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this) {
        qApp->removeEventFilter(this);
        QTimer::singleShot(0, this, &StartApp::firstFrame);
    }
    return QMainWindow::eventFilter(watched, event);
}

void StartApp::firstFrame()
{
    if (firstFrameSeen_)
        return;
    firstFrameSeen_ = true;
    qApp->removeEventFilter(this);
    // The language's messages are in before the look is applied.
    languageProvider_->load();
    ensureLookApplied();
    Q_EMIT firstFrameShown();
}

void StartApp::ensureLookApplied()
{
    if (lookApplied_)
        return;
    lookApplied_ = true;
    darkApplied_ = themeProvider_->isDarkMode();
    applyTheme(darkApplied_ ? darkTheme() : lightTheme());
    applyLanguage(languageProvider_->currentLanguage());
}

void StartApp::rebuild()
{
    // Before the look is applied there is nothing to change: it takes the
    // holders' values when it is.
    if (lookApplied_) {
        const bool dark = themeProvider_->isDarkMode();
        if (dark != darkApplied_) {
            crossFade();
            applyTheme(dark ? darkTheme() : lightTheme());
            darkApplied_ = dark;
        }
        const QString language = languageProvider_->currentLanguage();
        if (language != languageApplied_)
            applyLanguage(language);
    }
    navigator_->setRoutes(AppRoutes::routes());
}

void StartApp::applyLanguage(const QString &code)
{
    languageApplied_ = code;
    const QLocale locale = localeForLanguage(code);
    QLocale::setDefault(locale);
    QGuiApplication::setLayoutDirection(locale.textDirection());
    applyLanguageFonts(code);

    // Qt's own texts, where the system has them; installing or removing a
    // translator tells every widget to translate itself again.
    bool translatorsChanged = false;
    if (qtTranslator_) {
        QCoreApplication::removeTranslator(qtTranslator_.get());
        qtTranslator_.reset();
        translatorsChanged = true;
    }
    auto translator = std::make_unique<QtTextsTranslator>();
    if (translator->loadFor(locale)) {
        QCoreApplication::installTranslator(translator.get());
        qtTranslator_ = std::move(translator);
        translatorsChanged = true;
    }
    if (!translatorsChanged) {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(qApp, &change);
    }
    // What paints its texts (names of days, numbers) paints them anew.
    for (QWidget *widget : QApplication::allWidgets())
        widget->update();
}

void StartApp::crossFade()
{
    if (!isVisible() || fade_)
        return;
    // The old look lies over the new one and fades out.
    auto *snapshot = new QLabel(this);
    snapshot->setPixmap(grab());
    snapshot->setGeometry(rect());
    snapshot->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *opacity = new QGraphicsOpacityEffect(snapshot);
    snapshot->setGraphicsEffect(opacity);
    snapshot->show();
    snapshot->raise();
    auto *fade = new QPropertyAnimation(opacity, "opacity", snapshot);
    fade->setDuration(kThemeFadeMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, snapshot, &QObject::deleteLater);
    fade->start();
    fade_ = snapshot;
}

namespace {

// The window's own size where the screen has room for it and its frame.
constexpr QSize kNormalSize(1280, 860);

bool liesOnAScreen(const QRect &geometry, const QList<QRect> &screenFrames)
{
    return std::any_of(screenFrames.begin(), screenFrames.end(),
                       [&](const QRect &frame) { return frame.contains(geometry); });
}

// The normal frame QWidget::saveGeometry wrote (after its magic number, its
// version and the window's frame), or nothing when the bytes are none.
// restoreGeometry would move a window that fits no screen onto one; such a
// window opens at the default place instead.
std::optional<QRect> savedNormalGeometry(const QByteArray &stored)
{
    QDataStream stream(stored);
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    QRect frame;
    QRect normal;
    stream >> magic >> major >> minor >> frame >> normal;
    if (stream.status() != QDataStream::Ok || magic != 0x1D9D0CB || major < 1 || major > 3 || !normal.isValid())
        return std::nullopt;
    return normal;
}

} // namespace

void placeWindow(QWidget &window, const QList<QRect> &screenFrames, const QByteArray &stored)
{
    if (const std::optional<QRect> normal = savedNormalGeometry(stored);
        normal && liesOnAScreen(*normal, screenFrames) && window.restoreGeometry(stored))
        return;
    if (!screenFrames.isEmpty()) {
        const QRect screen = screenFrames.first();
        const QSize room = screen.size() * 0.9;
        QRect normal(QPoint(), kNormalSize.boundedTo(room).expandedTo(window.minimumSize()));
        normal.moveCenter(screen.center());
        window.setGeometry(normal);
    }
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void StartApp::placeAsLastTime(const QList<QRect> &screenFrames)
{
    placeWindow(*this, screenFrames, storedWindowGeometry());
    keepsPlace_ = true;
}

std::unique_ptr<StartApp> startProgram()
{
    Platform &services = platform();
    auto frame = std::make_unique<StartApp>();
    // The session bus is not needed for the first frame.
    QObject::connect(frame.get(), &StartApp::firstFrameShown, frame.get(), [] { platform().keepAwake->enable(); });
    frame->setMinimumSize(StartApp::kMinimumSize);
    frame->placeAsLastTime(services.screens->availableFrames());
    frame->show();
    return frame;
}

} // namespace trevalo
