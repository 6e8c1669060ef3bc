// Where dialogs are, as a screen reader and a magnifier learn it over AT-SPI
// from the real program on a real X screen, compared with where the screen
// shows them.
#include "atspi/atspi_session.h"
#include "generated/l10n.h"
#include "support/wait_until.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace test_atspi_dialogs {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// An address where nothing listens: the program's start-up check fails at once.
QString deadBackend()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
}

QString text(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) <= 24;
}

// Whether the drawn edges of a surface of one colour lie within `slack`
// device pixels of the reported rectangle: along the middle lines, the
// surface's colour runs from `slack` inside each edge and stops within
// `slack` outside it.
QString edgesMismatch(const QImage &screen, const QRect &reported, QRgb surface, int slack)
{
    if (!screen.rect().contains(reported.adjusted(-slack, -slack, slack, slack)))
        return QStringLiteral("reported %1, off the %2x%3 screen").arg(text(reported)).arg(screen.width()).arg(screen.height());
    const QPoint centre = reported.center();
    const struct Edge {
        const char *name;
        QPoint inside, outside;
    } edges[] = {
        {"leading", {reported.left() + slack, centre.y()}, {reported.left() - slack, centre.y()}},
        {"trailing", {reported.right() - slack, centre.y()}, {reported.right() + slack, centre.y()}},
        {"top", {centre.x(), reported.top() + slack}, {centre.x(), reported.top() - slack}},
        {"bottom", {centre.x(), reported.bottom() - slack}, {centre.x(), reported.bottom() + slack}},
    };
    QString wrong;
    for (const Edge &edge : edges) {
        if (!near(screen.pixel(edge.inside), surface) || near(screen.pixel(edge.outside), surface))
            wrong += QStringLiteral(" %1").arg(QLatin1String(edge.name));
    }
    return wrong.isEmpty() ? QString() : QStringLiteral("reported %1; drawn edges elsewhere:%2").arg(text(reported), wrong);
}

} // namespace

class AtspiDialogPlace : public ::testing::TestWithParam<double> {};

// The start-up error over the window: the dialog and its button, at the
// scale factors of common screens.
TEST_P(AtspiDialogPlace, DialogAndButtonReportWhereTheyAreDrawn)
{
    const double scale = GetParam();
    VirtualScreen screen;
    ASSERT_TRUE(screen.start(1280, 900)) << screen.error().toStdString();
    ProgramUnderTest program;
    ASSERT_TRUE(program.start(screen, deadBackend(), scale)) << program.error().toStdString();
    const AtspiNode app = program.application();
    ASSERT_FALSE(app.isNull()) << program.error().toStdString();

    const S &s = S::current();
    AtspiNode dialog;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const AtspiNode &child : app.children()) {
                if (child.roleName() == QStringLiteral("dialog") && child.name() == s.dialogErrorTitle())
                    dialog = child;
            }
            return !dialog.isNull();
        },
        60000))
        << describe(app).toStdString();
    AtspiNode button;
    ASSERT_TRUE(waitUntil([&] {
        button = findVisible(dialog, QStringLiteral("push button"), s.buttonClose());
        return !button.isNull() && button.has(AtspiState::Focused);
    })) << describe(app).toStdString();

    // The dialog's surface is one colour at its edges, the window dimmed
    // around it; the button is outlined, its inside the dialog's colour and
    // its outline another.
    const QRect dialogPlace = dialog.extents();
    const QRect buttonPlace = button.extents();
    const int slack = qCeil(3 * scale);
    QImage shot;
    QRgb surface = 0;
    QString mismatch;
    // Waits until it is drawn there; only a wrong place runs out the time.
    waitUntil([&] {
        shot = screen.grab();
        if (shot.isNull())
            return false;
        surface = shot.pixel(qBound(0, dialogPlace.left() + 2 * slack, shot.width() - 1),
                             qBound(0, dialogPlace.center().y(), shot.height() - 1));
        mismatch = edgesMismatch(shot, dialogPlace, surface, slack);
        return mismatch.isEmpty();
    });
    ASSERT_EQ(mismatch, QString());
    EXPECT_TRUE(dialogPlace.contains(buttonPlace))
        << text(buttonPlace).toStdString() << " not within " << text(dialogPlace).toStdString();
    // Inside the outline: the surface's colour; its outline: not.
    const QRect inner = buttonPlace.adjusted(2 * slack, 2 * slack, -2 * slack, -2 * slack);
    EXPECT_TRUE(near(shot.pixel(inner.left(), inner.center().y()), surface)) << text(buttonPlace).toStdString();
    const auto outlined = [&](int x, int y) { return !near(shot.pixel(x, y), surface); };
    const int middle = buttonPlace.center().y();
    bool leadingOutline = false;
    bool trailingOutline = false;
    for (int dx = -slack; dx <= slack; ++dx) {
        leadingOutline = leadingOutline || outlined(buttonPlace.left() + dx, middle);
        trailingOutline = trailingOutline || outlined(buttonPlace.right() + dx, middle);
    }
    EXPECT_TRUE(leadingOutline && trailingOutline) << "no outline at the edges of " << text(buttonPlace).toStdString();
}

INSTANTIATE_TEST_SUITE_P(ScaleFactors, AtspiDialogPlace, ::testing::Values(1.0, 1.5, 2.0),
                         [](const auto &info) {
                             return QStringLiteral("x%1").arg(info.param * 10).toStdString();
                         });

} // namespace test_atspi_dialogs
