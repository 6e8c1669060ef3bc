// Text that can be read but not changed (a training opened for reading)
// stays readable in both themes: at least 4.5:1 against what lies under it.

#include "page/trainings/training_page.h"
#include "styles/app_theme.h"
#include "support/post_editor_harness.h"
#include "ui/frame_fixture.h"
#include "widget/kit/outlined_field.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>
#include <cmath>

namespace test_read_only_text {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// The colour seen where `top` is painted over the opaque `below`.
QColor over(const QColor &top, const QColor &below)
{
    // Each channel is mixed by the alpha of top: black at alpha 0.5 over white gives 0.5. The
    // result is opaque, so it can serve as below in the next call.
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)),
                            float(top.greenF() * a + below.greenF() * (1 - a)),
                            float(top.blueF() * a + below.blueF() * (1 - a)));
}

double luminance(const QColor &color)
{
    // Undoes the sRGB gamma of a channel in 0..1 before the weighting. The three weights add up to
    // 1, so white gives 1 and black gives 0.
    auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    // The lighter colour goes on top, so the order of a and b does not matter. White on black
    // gives 1.05 / 0.05 = 21, and equal colours give 1.
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a field's text against its fill over the window, in the
// colours the style sheet gave the field for its present state.
double textContrast(QWidget *field)
{
    // Style sheet colours reach the palette when the widget is polished, which may not have
    // happened yet.
    field->ensurePolished();
    const QPalette palette = field->palette();
    // A disabled field is painted from its own colour group; reading the active one would measure
    // colours that are not on screen.
    const QPalette::ColorGroup group = field->isEnabled() ? QPalette::Active : QPalette::Disabled;
    // Layers are blended from the bottom up: window over white, fill over window, text over fill.
    const QColor window = over(field->window()->palette().color(QPalette::Window), Qt::white);
    const QColor fill = over(palette.color(group, field->backgroundRole()), window);
    return contrast(over(palette.color(group, QPalette::Text), fill), fill);
}

struct ThemeCase {
    const char *name;
    bool dark;
};

void PrintTo(const ThemeCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReadOnlyTextTest : public PostEditorHarness<FrameTest>, public ::testing::WithParamInterface<ThemeCase> {
protected:
    void SetUp() override
    {
        PostEditorHarness::SetUp();
        // Kept so that TearDown() can put the theme back for whatever test runs next in this
        // process.
        saved_ = currentTheme();
        applyTheme(GetParam().dark ? darkTheme() : lightTheme());
        globalCurrentUser = User();
        // Matches the recipient of the test's training, whose author is tom, so the page has to
        // refuse editing.
        globalCurrentUser.userUsername = QStringLiteral("ana");
        showNavigator(480);
    }

    void TearDown() override
    {
        applyTheme(saved_);
        PostEditorHarness::TearDown();
    }

private:
    AppTheme saved_;
};

TEST_P(ReadOnlyTextTest, ATrainingOpenedForReadingShowsItsTextsAtAtLeast4p5To1)
{
    // Written by her trainer: she reads it, she cannot edit it.
    Training training({
        .post = {.postId = 7,
                 .postTitle = QStringLiteral("Fuerza"),
                 .authorName = QStringLiteral("tom"),
                 .userRecipientName = QStringLiteral("ana"),
                 .description = QStringLiteral("Calentar antes")},
        .trainingType = QStringLiteral("Definición"),
        .trainingDays = std::vector<TrainingDay>{TrainingDay(QStringLiteral("Lunes"), {})},
    });
    auto *page = openPage<TrainingPage>(std::optional<Training>(training), std::optional<User>());
    // On an editable page the contrast checks below would measure the wrong state.
    ASSERT_FALSE(page->isEditing());
    ASSERT_FALSE(page->canEdit());

    QPlainTextEdit *description = page->descriptionField();
    QLineEdit *title = page->titleField();
    auto *day = page->findChild<QLineEdit *>(QStringLiteral("trainingDayName"));
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(description->toPlainText(), QStringLiteral("Calentar antes"));
    EXPECT_EQ(day->text(), QStringLiteral("Lunes"));
    for (QWidget *field : {static_cast<QWidget *>(description), static_cast<QWidget *>(title),
                           static_cast<QWidget *>(day)}) {
        // Being disabled is what makes textContrast() read the disabled colours. EXPECT lets the
        // loop go on, so one run reports each failing field by its object name.
        EXPECT_FALSE(field->isEnabled()) << field->objectName().toStdString();
        EXPECT_GE(textContrast(field), 4.5) << field->objectName().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, ReadOnlyTextTest,
                         ::testing::Values(ThemeCase{"Light", false}, ThemeCase{"Dark", true}),
                         [](const ::testing::TestParamInfo<ThemeCase> &info) { return std::string(info.param.name); });

} // namespace

} // namespace test_read_only_text
