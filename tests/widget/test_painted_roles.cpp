// Widgets that paint their own text or picture are read as what they show:
// a label named by its whole text, a picture as an image named by what it
// shows, not as unnamed fillers.

#include "controller/formatting.h"
#include "routes/navigator.h"
#include "widget/kit/accessible_roles.h"
#include "widget/kit/avatar_widget.h"
#include "widget/kit/cached_picture.h"
#include "widget/kit/custom_image_widget.h"
#include "widget/kit/display_support.h"
#include "widget/kit/elided_label.h"
#include "widget/kit/expandable_text.h"
#include "widget/kit/keyboard_tap.h"
#include "widget/kit/outlined_field.h"
#include "widget/kit/page_scaffold.h"
#include "widget/kit/scaled_picture.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace test_painted_roles {

using namespace trevalo;

struct PaintedCase {
    const char *name;
    std::function<QWidget *()> make;
    QAccessible::Role role;
    QString spoken;
};

void PrintTo(const PaintedCase &c, std::ostream *os) { *os << c.name; }

QWidget *named(QWidget *widget, const QString &name)
{
    widget->setAccessibleName(name);
    return widget;
}

const QString kLong = QStringLiteral("Stand with a dumbbell in each hand, palms up, and curl the wrists. ").repeated(6);

const PaintedCase kCases[] = {
    {"elidedTitle", [] { return new ElidedLabel(QStringLiteral("Wrist Curl")); }, QAccessible::StaticText,
     QStringLiteral("Wrist Curl")},
    // Cut on screen, read whole.
    {"elidedCutTitle",
     [] {
         auto *label = new ElidedLabel(QStringLiteral("Whole Wheat Bread with Seeds and Honey"));
         label->resize(40, 20);
         return label;
     },
     QAccessible::StaticText, QStringLiteral("Whole Wheat Bread with Seeds and Honey")},
    {"elidedValueWithoutMarks", [] { return new ElidedLabel(isolated(QStringLiteral("72.5 kg"))); },
     QAccessible::StaticText, QStringLiteral("72.5 kg")},
    {"schemeText", [] { return new SchemeText(QStringLiteral("Today"), SchemeText::Style{}); },
     QAccessible::StaticText, QStringLiteral("Today")},
    {"foldedDescription",
     [] {
         auto *text = new ExpandableText(kLong);
         text->resize(200, 60);
         return text;
     },
     QAccessible::StaticText, kLong},
    {"catalogueImage", [] { return named(new CustomImageWidget(QString(), 8), QStringLiteral("Wrist Curl")); },
     QAccessible::Graphic, QStringLiteral("Wrist Curl")},
    {"cachedPicture",
     [] {
         return named(new CachedPicture(QStringLiteral("file:///nothing.png"), CachedPicture::Fit::Cover, QString()),
                      QStringLiteral("Whole Wheat Bread"));
     },
     QAccessible::Graphic, QStringLiteral("Whole Wheat Bread")},
    {"scaledPicture",
     [] {
         QImage image(10, 10, QImage::Format_RGB32);
         image.fill(Qt::blue);
         return named(new ScaledPicture(image, {10, 10}), QStringLiteral("Chest"));
     },
     QAccessible::Graphic, QStringLiteral("Chest")},
    {"fittedPicture", [] { return named(new FittedPicture(QImage()), QStringLiteral("Front photo")); },
     QAccessible::Graphic, QStringLiteral("Front photo")},
    // A user without a picture: the silhouette, named by the user.
    {"silhouetteAvatar", [] { return new AvatarWidget(QString(), QStringLiteral("Ana")); }, QAccessible::Graphic,
     QStringLiteral("Ana")},
};

class PaintedRoles : public ::testing::TestWithParam<PaintedCase> {};

TEST_P(PaintedRoles, ReadAsWhatTheyShowAndNamed)
{
    const PaintedCase &c = GetParam();
    std::unique_ptr<QWidget> widget(c.make());
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget.get());
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), c.role);
    EXPECT_EQ(iface->text(QAccessible::Name), c.spoken);
    if (c.role == QAccessible::Graphic) {
        QAccessibleImageInterface *image = iface->imageInterface();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->imageDescription(), c.spoken);
    }
}

INSTANTIATE_TEST_SUITE_P(Widgets, PaintedRoles, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A label whose text changes is read with the new text; a name its owner
// gives wins over the painted text.
TEST(PaintedLabel, FollowsItsTextAndItsOwnersName)
{
    ElidedLabel label(QStringLiteral("Monday"));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&label);
    ASSERT_NE(iface, nullptr);
    label.setText(QStringLiteral("Tuesday"));
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Tuesday"));
    label.setAccessibleName(QStringLiteral("Day: Tuesday"));
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Day: Tuesday"));
}

// An avatar that opens the user's picture is a button named by the user.
TEST(PaintedPicture, AnAvatarThatOpensIsAButtonNamedByItsUser)
{
    AvatarWidget avatar(QStringLiteral("http://127.0.0.1:1/ana.png"), QStringLiteral("Ana"));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&avatar);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Button);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Ana"));
}

// A named drop-down box is read by its name, with the chosen item as its
// value; Qt alone reads "dd/MM/yyyy" as its name. Its list stays its child
// and the reader can open it.
TEST(NamedComboBox, ReadByItsNameWithTheChoiceAsValue)
{
    QComboBox box;
    box.addItems({QStringLiteral("dd/MM/yyyy"), QStringLiteral("MM/dd/yyyy")});
    QAccessibleInterface *plain = QAccessible::queryAccessibleInterface(&box);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->text(QAccessible::Name), QStringLiteral("dd/MM/yyyy"));

    nameComboBox(&box, QStringLiteral("Date format"));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&box);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::ComboBox);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Date format"));
    EXPECT_EQ(iface->text(QAccessible::Value), QStringLiteral("dd/MM/yyyy"));
    box.setCurrentIndex(1);
    EXPECT_EQ(iface->text(QAccessible::Value), QStringLiteral("MM/dd/yyyy"));

    ASSERT_GE(iface->childCount(), 1);
    EXPECT_EQ(iface->child(0)->object(), box.view());
    EXPECT_EQ(iface->indexOfChild(iface->child(0)), 0);
    QAccessibleActionInterface *actions = iface->actionInterface();
    ASSERT_NE(actions, nullptr);
    box.show();
    actions->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_TRUE(box.view()->isVisible());
    EXPECT_TRUE(iface->state().expanded);
    box.hidePopup();
}

// A decoration beside a text is passed over (a filler without a name), not
// read as an unnamed image; a field's leading icon is a picture named by the
// field, not a button that does nothing.
TEST(PaintedPicture, DecorationsArePassedOverAndAFieldsIconIsNoButton)
{
    QLabel icon;
    QImage pixels(24, 24, QImage::Format_ARGB32);
    pixels.fill(Qt::black);
    icon.setPixmap(QPixmap::fromImage(pixels));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&icon)->role(), QAccessible::Graphic);
    readAsDecoration(&icon);
    QAccessibleInterface *decoration = QAccessible::queryAccessibleInterface(&icon);
    EXPECT_EQ(decoration->role(), QAccessible::Client);
    EXPECT_TRUE(decoration->text(QAccessible::Name).isEmpty());

    OutlinedLineEdit field;
    field.setLabel(QStringLiteral("Amount (Weight)"));
    field.setLeadingIcon(QStringLiteral("scale"));
    const QList<QToolButton *> buttons = field.findChildren<QToolButton *>();
    ASSERT_EQ(buttons.size(), 1);
    QAccessibleInterface *picture = QAccessible::queryAccessibleInterface(buttons.front());
    EXPECT_EQ(picture->role(), QAccessible::Graphic);
    EXPECT_EQ(picture->text(QAccessible::Name), QStringLiteral("Amount (Weight)"));
}

// A page that takes the keys as it opens is read by its title, not as an
// unnamed panel; a page with a name of its own keeps it.
TEST(PaintedPage, APageIsReadByItsTitle)
{
    Navigator navigator;
    navigator.resize(400, 600);
    navigator.show();
    auto *page = new PageScaffold([] { return QStringLiteral("Training"); }, new QWidget);
    navigator.push(page);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(page);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Pane);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Training"));

    auto *named = new QWidget;
    named->setAccessibleName(QStringLiteral("Exercises"));
    navigator.push(named);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(named)->text(QAccessible::Name), QStringLiteral("Exercises"));
}

// A picture that opens something is read as the button it is, whether it
// was made tappable before or after it was read as a picture; the kind stays
// with the widget given it.
TEST(PaintedPicture, ATappablePictureIsAButtonWhicheverCameFirst)
{
    for (const bool tapFirst : {true, false}) {
        SCOPED_TRACE(tapFirst ? "tap first" : "picture first");
        QWidget picture;
        picture.setAccessibleName(QStringLiteral("Wrist Curl"));
        if (tapFirst)
            makeKeyboardTappable(&picture, [] {}, 4);
        readAsImage(&picture);
        if (!tapFirst)
            makeKeyboardTappable(&picture, [] {}, 4);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&picture);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::Button);
        EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Wrist Curl"));
    }
    QWidget other;
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&other)->role(), QAccessible::Client);
}

} // namespace test_painted_roles
