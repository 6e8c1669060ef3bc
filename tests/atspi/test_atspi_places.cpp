// Where things are, as a screen reader and a magnifier learn it over AT-SPI
// from the real program on a real X screen, compared with where the screen
// shows them, at the scale factors of common screens.
#include "atspi/atspi_session.h"
#include "generated/l10n.h"
#include "server/server_fixture.h"
#include "support/wait_until.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace test_atspi_places {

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
    // Within its window, the dialog: the places are the same, counted from
    // the dialog's corner.
    EXPECT_EQ(rectText(dialog.extents(AtspiCoordinates::Window)),
              rectText(QRect(QPoint(0, 0), dialogPlace.size())));
    EXPECT_EQ(rectText(button.extents(AtspiCoordinates::Window)),
              rectText(buttonPlace.translated(-dialogPlace.topLeft())));
    EXPECT_TRUE(dialog.has(AtspiState::Modal));
    // Pointing at the button finds it (the mouse review of a screen reader).
    EXPECT_EQ(dialog.childAtPoint(buttonPlace.center()).path(), button.path());
    EXPECT_TRUE(dialogPlace.contains(buttonPlace))
        << rectText(buttonPlace).toStdString() << " not within " << rectText(dialogPlace).toStdString();
    // Inside the outline: the surface's colour; its outline: not.
    const QRect inner = buttonPlace.adjusted(2 * slack, 2 * slack, -2 * slack, -2 * slack);
    EXPECT_TRUE(nearColour(shot.pixel(inner.left(), inner.center().y()), surface))
        << rectText(buttonPlace).toStdString();
    const auto outlined = [&](int x, int y) { return !nearColour(shot.pixel(x, y), surface); };
    const int middle = buttonPlace.center().y();
    bool leadingOutline = false;
    bool trailingOutline = false;
    for (int dx = -slack; dx <= slack; ++dx) {
        leadingOutline = leadingOutline || outlined(buttonPlace.left() + dx, middle);
        trailingOutline = trailingOutline || outlined(buttonPlace.right() + dx, middle);
    }
    EXPECT_TRUE(leadingOutline && trailingOutline)
        << "no outline at the edges of " << rectText(buttonPlace).toStdString();
}

INSTANTIATE_TEST_SUITE_P(ScaleFactors, AtspiDialogPlace, ::testing::Values(1.0, 1.5, 2.0),
                         [](const auto &info) {
                             return QStringLiteral("x%1").arg(info.param * 10).toStdString();
                         });

class AtspiCaretPlace : public ::testing::TestWithParam<double> {};

// A magnifier follows the caret: the characters typed in the sign-in page's
// user field are placed within the field, one after the other.
TEST_P(AtspiCaretPlace, CharactersOfATypedFieldLieWithinIt)
{
    VirtualScreen screen;
    ASSERT_TRUE(screen.start(1280, 900)) << screen.error().toStdString();
    QTemporaryDir data;
    ServerProcess server(data.filePath(QStringLiteral("data")));
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    ProgramUnderTest program;
    ASSERT_TRUE(program.start(screen, server.baseUrl(), GetParam())) << program.error().toStdString();
    const AtspiNode frame = program.frame();
    ASSERT_FALSE(frame.isNull()) << program.error().toStdString();
    AtspiNode field;
    ASSERT_TRUE(waitUntil(
        [&] {
            field = findVisible(frame, QStringLiteral("text"), S::current().textfieldUserOrMailLabel());
            return !field.isNull();
        },
        60000))
        << describe(frame).toStdString();
    ASSERT_TRUE(field.setText(QStringLiteral("Trevalo")));
    const QRect place = field.extents();
    QRect first, last;
    ASSERT_TRUE(waitUntil([&] {
        first = field.characterExtents(0);
        last = field.characterExtents(6);
        return first.isValid() && last.isValid();
    }));
    EXPECT_TRUE(place.contains(first) && place.contains(last))
        << "characters at " << rectText(first).toStdString() << " and " << rectText(last).toStdString()
        << ", the field at " << rectText(place).toStdString();
    EXPECT_GT(last.left(), first.right());
}

INSTANTIATE_TEST_SUITE_P(ScaleFactors, AtspiCaretPlace, ::testing::Values(1.0, 2.0),
                         [](const auto &info) {
                             return QStringLiteral("x%1").arg(info.param * 10).toStdString();
                         });

} // namespace test_atspi_places
