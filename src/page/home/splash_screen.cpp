/*
 * Paints the opening animation while a chain of coroutines brings the program up behind it.
 * startApp() hands over to startOnlineVersion(), which awaits the backend checks, and these hand
 * over to login(), which replaces the page with the next route. A step that cannot go on shows an
 * error dialog, and closing that dialog ends the process. The page may be destroyed while a step
 * waits, so the steps hold a QPointer to it and test that before touching the page again. The
 * backend's answer is read from globalServerAppStatus, so it must have arrived before the version,
 * maintenance and catalogue checks run.
 */
#include "page/home/splash_screen.h"
#include "controller/global_functions.h"

#include "api/api_error.h"
#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/detached.h"
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "controller/platform.h"
#include "controller/shared_preferences.h"
#include "generated/l10n.h"
#include "page/users/version_change_log_page.h"
#include "styles/app_icons.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/awaited.h"
#include "widget/kit/elided_label.h"

#include <QImageReader>
#include <QMovie>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>


#include <algorithm>
#include <vector>

namespace trevalo {

namespace {

constexpr int kStatusFontPx = 16;
constexpr int kStatusMaxLines = 4;

// An ApiError supplies its own message; for other exceptions what() is read as UTF-8.
QString errorText(const std::exception &error)
{
    if (const auto *api = dynamic_cast<const ApiError *>(&error))
        return api->message();
    return QString::fromUtf8(error.what());
}

// "Could not connect..." with the error's own text after a blank line.
QString connectionErrorWith(const std::exception &error)
{
    return S::current().dialogErrorServerConnection() + QStringLiteral("\n\n") + errorText(error);
}

// The runs of digits of a version, without leading zeros.
std::vector<QString> versionNumbers(const QString &version)
{
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    std::vector<QString> numbers;
    for (auto it = digits.globalMatch(version); it.hasNext();) {
        QString number = it.next().captured();
        qsizetype zeros = 0;
        // Stops one short of the end, so a run of zeros keeps its last digit: "007" gives "7" and
        // "000" gives "0", not an empty string.
        while (zeros + 1 < number.size() && number.at(zeros) == u'0')
            ++zeros;
        numbers.push_back(number.mid(zeros));
    }
    // An empty version text ends here too. When the backend sends no version, this exception
    // travels through compareVersions() to the catch in startOnlineVersion(), which shows the
    // connection error dialog.
    if (numbers.empty())
        throw VersionFormatError(QStringLiteral("Invalid version \"%1\": it holds no number").arg(version).toStdString());
    return numbers;
}

// Digit strings without leading zeros compare by length, then digit by digit.
int compareNumbers(const QString &a, const QString &b)
{
    // The numbers stay strings, so a very long run of digits cannot overflow an integer. Without
    // leading zeros the longer one is the larger: "10" beats "9" on length alone.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

// Waits until the error dialog is closed, then ends the process with code 0, although the start
// has failed.
QCoro::Task<void> endProgramWhenClosed(QPointer<AppDialog> dialog)
{
    co_await dialogClosed(dialog.data());
    platform().process->exit(0);
}

// Fraction of the way through [from, to] at t, eased in and out.
qreal phase(const QEasingCurve &curve, qreal t, qreal from, qreal to)
{
    // The clamp holds the result at 0 before the span and at 1 after it, so phases can follow one
    // another on a single clock. For the span 0.6 to 0.8, t = 0.7 is halfway, and the symmetric
    // curve gives 0.5.
    return curve.valueForProgress(std::clamp((t - from) / (to - from), 0.0, 1.0));
}

} // namespace

SplashScreen::SplashScreen(QWidget *parent) : QWidget(parent), curve_(QEasingCurve::BezierSpline)
{
    setObjectName(QStringLiteral("SplashScreen"));
    // Qt no longer clears the background with this attribute set, so paintEvent() has to cover the
    // whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The standard ease-in-out cubic.
    curve_.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));

    loading_ = new QMovie(QStringLiteral(":/assets/loading.gif"), QByteArray(), this);
    connect(loading_, &QMovie::frameChanged, this, qOverload<>(&QWidget::update));
    animationStart();
    // The sequence starts once the first frame is on screen, so it never
    // delays that frame; a page that is not painted soon starts it anyway.
    QTimer::singleShot(kStartWithoutFrameMs, this, &SplashScreen::startSequence);
}

// Reached both from the constructor's timer and from the first paint. Whichever comes first starts
// the sequence, and started_ turns the other call into a no-op.
void SplashScreen::startSequence()
{
    if (started_)
        return;
    started_ = true;
    startDetached(startApp(), "Start-up");
}

QCoro::Task<bool> SplashScreen::mayPop()
{
    co_return false;
}

void SplashScreen::animationStart()
{
    controller_.setStartValue(0.0);
    controller_.setEndValue(1.0);
    controller_.setDuration(kAnimationMs);
    connect(&controller_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    controller_.start();
    // A GIF that cannot be read is left unstarted; paintEvent() then draws the error icon in its
    // place.
    if (loading_->isValid())
        loading_->start();
}

// The text is not compared with the old one, so listeners are also notified when the same text is
// set again, as happens when both catalogues need a download.
void SplashScreen::setStatusText(const QString &text)
{
    statusText_ = text;
    update();
    Q_EMIT statusTextChanged(text);
}

void SplashScreen::paintEvent(QPaintEvent *)
{
    // The clock runs linearly from 0 to 1 over kAnimationMs. With 3000 ms the GIF grows from 30%
    // to full size until 1800 ms, fades into the logo until 2400 ms, and the status text fades in
    // during the last 600 ms.
    const qreal t = controller_.currentValue().toReal();
    const qreal loadingScale = 0.3 + 0.7 * phase(curve_, t, 0.0, 0.6);
    const qreal loadingOpacity = 1.0 - phase(curve_, t, 0.6, 0.8);
    const qreal logoOpacity = phase(curve_, t, 0.6, 0.8);
    const qreal textOpacity = phase(curve_, t, 0.8, 1.0);

    // Only the first paint queues the sequence. The zero timer lets this paint event return before
    // startSequence() runs from the event loop.
    if (!sequenceQueued_) {
        sequenceQueued_ = true;
        QTimer::singleShot(0, this, &SplashScreen::startSequence);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::black);

    const qreal side = height() / 3.0;
    const QPointF centre = QRectF(rect()).center();
    // An image that cannot be loaded shows as a white error icon.
    auto drawImage = [&](const QPixmap &image, qreal scale, qreal opacity) {
        if (opacity <= 0.0)
            return;
        painter.setOpacity(opacity);
        if (image.isNull()) {
            const qreal size = 100 * scale;
            const QRectF box(centre.x() - size / 2, centre.y() - size / 2, size, size);
            coloredIcon(QStringLiteral("error_outline"), Qt::white).paint(&painter, box.toRect());
            return;
        }
        // The image is first fitted into a box as wide as the page and a third of its height, then
        // scaled. In a page 900 high a square image is at most 300 high, and 90 at the opening
        // scale of 0.3.
        const QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(width(), side), Qt::KeepAspectRatio) * scale;
        painter.drawPixmap(QRectF(centre - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), image,
                           QRectF(image.rect()));
    };
    drawImage(loading_->isValid() ? loading_->currentPixmap() : QPixmap(), loadingScale, loadingOpacity);
    if (logoOpacity > 0.0)
        drawImage(logo(), 1.0, logoOpacity);

    if (!statusText_.isEmpty() && textOpacity > 0.0) {
        QFont font = this->font();
        font.setPixelSize(kStatusFontPx);
        // Leaves 8 pixels on each side; the lower bound keeps the width positive in a very narrow
        // window.
        const int textWidth = qMax(1, width() - 16);
        const QString shown = elideToLines(statusText_, font, textWidth, kStatusMaxLines);
        const QFontMetrics metrics(font);
        const QRect box = metrics.boundingRect(QRect(0, 0, textWidth, 10000), Qt::AlignHCenter | Qt::TextWordWrap, shown);
        painter.setOpacity(textOpacity);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(8, height() - 16 - box.height(), textWidth, box.height()),
                         Qt::AlignHCenter | Qt::TextWordWrap, shown);
    }
}

const QPixmap &SplashScreen::logo()
{
    // Read when it first shows, not before the first frame; and as PNG
    // straight away: guessing the format would load every image plugin.
    if (!logoLoaded_) {
        // Set before reading, so a logo that fails to load is not read again on every repaint; the
        // null pixmap then shows as the error icon.
        logoLoaded_ = true;
        QImageReader reader(QStringLiteral(":/assets/logo.png"), "png");
        reader.setAutoDetectImageFormat(false);
        logo_ = QPixmap::fromImage(reader.read());
    }
    return logo_;
}

int SplashScreen::compareVersions(const QString &a, const QString &b)
{
    const std::vector<QString> left = versionNumbers(a);
    const std::vector<QString> right = versionNumbers(b);
    const QString zero = QStringLiteral("0");
    // Runs to the end of the longer list, so "1.2" equals "1.2.0" and is lower than "1.2.1".
    // Digits in a suffix count as a further part: "1.2.0+5" reads as 1, 2, 0, 5 and ranks above
    // "1.2.0".
    for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        const int order = compareNumbers(i < left.size() ? left[i] : zero, i < right.size() ? right[i] : zero);
        if (order != 0)
            return order < 0 ? -1 : 1;
    }
    return 0;
}

QCoro::Task<void> SplashScreen::startApp()
{
    QPointer<SplashScreen> self(this);
    try {
        co_await loadAppVersion();
        UserPreferences preferences;
        co_await preferences.getExerciseList();
        co_await preferences.getFoodList();
    } catch (const std::exception &error) {
        if (self)
            showErrorStartDialog(S::current().dialogErrorTitle(), connectionErrorWith(error));
        co_return;
    }
    if (self)
        startDetached(startOnlineVersion(), "Start-up");
}

QCoro::Task<void> SplashScreen::startOnlineVersion()
{
    QPointer<SplashScreen> self(this);
    try {
        const bool connected = co_await platform().connectivity->isConnected();
        if (!self)
            co_return;
        if (!connected) {
            showErrorStartDialog(S::current().dialogErrorTitle(), S::current().dialogErrorNetConnection());
            co_return;
        }
        // Awaited rather than detached, so that exceptions from the checks, VersionFormatError
        // among them, reach the catch below.
        co_await checkServerVersionAndUpdateApp();
    } catch (const std::exception &error) {
        if (self)
            showErrorStartDialog(S::current().dialogErrorTitle(), connectionErrorWith(error));
    }
}

QCoro::Task<void> SplashScreen::checkServerVersionAndUpdateApp()
{
    QPointer<SplashScreen> self(this);
    WordpressConnection client(backendBaseUrl());
    const bool answered = co_await client.wpGetAppStatus();
    if (!self)
        co_return;
    const S &s = S::current();
    // A call that returns false gets the plain connection message, while one that throws gets the
    // same message with the error's text added in startOnlineVersion().
    if (!answered) {
        showErrorStartDialog(s.dialogErrorTitle(), s.dialogErrorServerConnection());
        co_return;
    }

    // The downloads start before the checks below, so they run even when
    // one of them ends the program.
    checkAndDownloadData();

    const AppServerStatus &status = globalServerAppStatus;
    const QString serverVersion = status.version.value_or(QString());
    // Only a program older than the server's version is stopped: "1.4.0" against "1.5.0" gives -1.
    // An equal or newer one goes on.
    if (compareVersions(globalAppVersion, serverVersion) < 0) {
        showErrorStartDialog(s.dialogWarningTitle(),
                             s.dialogErrorAppVersion() + QStringLiteral("\n\n") + s.currentAppVersionText() +
                                 QStringLiteral(": ") + isolated(globalAppVersion) + u'\n' +
                                 s.currentServerVersionText() + QStringLiteral(": ") + isolated(serverVersion));
        co_return;
    }
    // A missing status counts as 0, which is closed, and a missing admin flag as no admin. Only an
    // administrator gets past a closed server.
    if (status.status.value_or(0) == 0 && !status.isAdmin.value_or(false)) {
        showErrorStartDialog(s.dialogErrorTitle(), s.dialogErrorServerMaintenance());
        co_return;
    }

    UserPreferences preferences;
    const std::optional<QString> previous = co_await preferences.getPreviousVersion();
    if (!self)
        co_return;
    if (previous && !previous->isEmpty()) {
        // Any change, an update or a downgrade, shows what the versions brought.
        if (*previous != globalAppVersion) {
            // The new version is stored only after the dialog has closed, so a program ended while
            // the change log is open shows it again at the next start.
            co_await showChangeLog();
            if (!self)
                co_return;
        }
    } else {
        setStatusText(S::current().infoSplashFirstTime());
    }
    co_await preferences.setPreviousVersion(globalAppVersion);
    if (self)
        startDetached(login(), "Restoring the session");
}

void SplashScreen::checkAndDownloadData()
{
    const AppServerStatus &status = globalServerAppStatus;
    // An empty list is fetched whatever the backend's count, and otherwise any difference triggers
    // a download: 120 cached against 121 reported, or any cached entries when no count was sent.
    // Both downloads run detached, so the start-up goes on without waiting for them.
    if (globalListExercises.empty() || qint64(globalListExercises.size()) != status.exerciseCount.value_or(0)) {
        setStatusText(S::current().infoSplashDownloadingData());
        startDetached(downloadExercises(), "Downloading the exercise catalogue");
    }
    if (globalListFoods.empty() || qint64(globalListFoods.size()) != status.foodCount.value_or(0)) {
        setStatusText(S::current().infoSplashDownloadingData());
        startDetached(downloadFoods(), "Downloading the food catalogue");
    }
}

QCoro::Task<void> SplashScreen::showChangeLog()
{
    auto *dialog = new AppDialog(this);
    dialog->setObjectName(QStringLiteral("changeLogDialog"));
    dialog->setPadding(0);
    dialog->setMaximumDialogWidth(800);
    auto *page = new VersionChangeLogPage(dialog);
    const QWidget *host = dialog->parentWidget();
    // The page takes the host's height less 96, kept between 240 and 720: a host 600 high gives
    // 504, one 1000 high gives 720.
    page->setMinimumHeight(host ? qBound(240, host->height() - 96, 720) : 480);
    dialog->addContent(page, 1);
    dialog->open();
    co_await dialogClosed(dialog);
}

QCoro::Task<void> SplashScreen::login()
{
    QPointer<SplashScreen> self(this);
    try {
        const std::optional<QString> token = co_await UserPreferences().getToken();
        if (!self)
            co_return;
        if (token && !token->isEmpty()) {
            WordpressConnection client(backendBaseUrl());
            const bool accepted = co_await client.checkLoginUserByToken(*token);
            if (!self)
                co_return;
            // A refused token falls through to logoutUser() and the login page. An exception skips
            // both, so a failed connection does not sign the user out here.
            if (accepted) {
                replaceWith(QStringLiteral("/menu"));
                co_return;
            }
        }
        // No session, or one the backend no longer accepts.
        logoutUser();
        replaceWith(QStringLiteral("/login"));
    } catch (const std::exception &error) {
        if (self)
            showErrorStartDialog(S::current().dialogErrorTitle(), connectionErrorWith(error));
    }
}

void SplashScreen::replaceWith(const QString &route)
{
    // Without a Navigator above the page nothing happens and the splash stays up.
    if (Navigator *navigator = Navigator::of(this))
        navigator->pushReplacementNamed(route);
}

// Returns as soon as the dialog is open, without waiting for the answer, so callers must leave the
// start-up sequence right after calling it.
void SplashScreen::showErrorStartDialog(const QString &title, const QString &message)
{
    auto *dialog = new AppDialog(this, title);
    dialog->setObjectName(QStringLiteral("startErrorDialog"));
    dialog->setDismissible(false);
    dialog->addMessage(message);
    dialog->addWideButton(S::current().buttonClose(), "outlined");
    dialog->open();
    startDetached(endProgramWhenClosed(dialog), "Ending the program");
}

} // namespace trevalo
