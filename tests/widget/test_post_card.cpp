// The post card: header avatars and name per kind and author/recipient,
// the pin mark, which strip shows, the dates row, and what a click opens.

#include "widget/post/post_list_card.h"

#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "generated/intl/messages_all.h"
#include "generated/l10n.h"
#include "model/check.h"
#include "model/diet.h"
#include "model/training.h"
#include "routes/navigator.h"
#include "support/recording_server.h"
#include "widget/kit/cached_picture.h"
#include "widget/kit/display_support.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/expandable_text.h"
#include "widget/kit/photo_viewer.h"
#include "widget/post/post_content_strips.h"
#include "widget/post/post_popup_menu.h"
#include "widget/widget_test_support.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace test_post_card {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Picks the model class makePost builds, and with it what the item count stands for: days, meals
// or photos.
enum class Kind { Training, Diet, Check };

// Builds a post of the given kind with the shared fields and a number of filler items, so one
// parameterised test can run over all three kinds. The result is const, so a test must settle
// every field before the call. The count must not be negative, because it is converted to size_t
// for the vectors.
std::shared_ptr<const Post> makePost(Kind kind, PostFields fields, int items = 0)
{
    switch (kind) {
    case Kind::Training: {
        std::vector<TrainingDay> days(size_t(items), TrainingDay(QStringLiteral("Day"), {}));
        return std::make_shared<Training>(Training::Args{.post = fields, .trainingDays = days});
    }
    case Kind::Diet: {
        std::vector<DietMeal> meals(size_t(items), DietMeal(QStringLiteral("Meal")));
        return std::make_shared<Diet>(Diet::Args{.post = fields, .dietMeals = meals});
    }
    case Kind::Check: {
        auto check = std::make_shared<Check>();
        // Assigning through the base reference fills in the fields all posts share and leaves the
        // check's own members as constructed.
        static_cast<PostFields &>(*check) = fields;
        // With zero items the photo setter is never called, so this stands for a check whose
        // photos were never set. A list of empty texts is another case, covered by
        // CheckStripDropsEmptyPhotoTexts.
        if (items > 0) {
            QStringList photos;
            // The index makes each text different, ending in 0, 1 and so on. None is empty, which
            // matters because empty photo texts are dropped from the strip and the count would no
            // longer match.
            for (int i = 0; i < items; ++i)
                photos << QStringLiteral("c3RvcmVk%1").arg(i);
            check->setCheckPhotos(photos);
        }
        return check;
    }
    }
    // Each enumerator returns above, so this is reached only by a value outside the enum.
    return nullptr;
}

// Gives each test a shown navigator with one page on it, a local server for the pictures, and a
// counter for the card's update callback. GoogleTest builds a new fixture for each test, so the
// counter starts at zero every time.
class PostCardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests compare literal texts such as "Edited: " and "Day 2", so the messages must
        // start from the same state in every test.
        intl::resetMessagesForTests();
        // The avatar and featured image addresses point at this server and no test sets a reply of
        // its own, so this small PNG is what lets a picture reach the Loaded state.
        server.setDefaultReply({.status = 200, .body = pngBytes(20, 20), .contentType = "image/png"});
        // The user is a global that outlives the fixture. Starting from a fresh one keeps the
        // current training or diet set by a pin test from pinning cards in a later test.
        globalCurrentUser = User();
        // The cases are written against this name: a post for "ana" counts as the user's own, one
        // for "leo" or "coach" does not.
        globalCurrentUser.userUsername = QStringLiteral("ana");
        // This format is why the date cases expect 5 March 2024 as 05/03/2024.
        globalCurrentUser.userDateFormat = QStringLiteral("dd/MM/yyyy");
        navigator = std::make_unique<Navigator>();
        navigator->resize(420, 800);
        navigator->show();
        host = new QWidget;
        hostLayout = new QVBoxLayout(host);
        // The host page is the first on the stack, so a depth of 1 means no page was opened and 2
        // means the post's page is on top.
        navigator->push(host);
    }

    // Order matters here: the navigator and its widgets go first, while the server and the counter
    // they may still use are alive, and the global user is reset last.
    void TearDown() override
    {
        navigator.reset();
        // Objects given to deleteLater wait for an event loop that no longer runs at this point.
        // Delivering those events now destroys them before the next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        globalCurrentUser = User();
    }

    QString avatarUrl(const char *who) const { return server.baseUrl() + QStringLiteral("/%1.png").arg(who); }

    // Puts a card on the host page and waits until the layout has given it a real width. Tests
    // click at the centre of a part's rectangle, which means nothing before that. The update
    // callback captures the fixture and not the card, so it stays valid after the card is deleted.
    PostCard *card(std::shared_ptr<const Post> post)
    {
        auto *made = new PostCard(std::move(post), [this] { ++updates; }, host);
        hostLayout->addWidget(made);
        made->show();
        // An EXPECT is used because an ASSERT returns without a value and would not compile in a
        // function that returns a pointer. If the wait fails, the test is marked failed but still
        // gets its card.
        EXPECT_TRUE(waitUntil([&] { return made->width() > 100; })) << "the card takes the page's width";
        return made;
    }

    // Looks through all descendants by object name and returns null when there is none of that
    // name and type. The tests use that null as the sign that a part is not shown.
    template <typename T = QWidget>
    static T *part(PostCard *c, const char *name)
    {
        return c->findChild<T *>(QString::fromLatin1(name));
    }

    RecordingServer server;
    std::unique_ptr<Navigator> navigator;
    QWidget *host = nullptr;
    QVBoxLayout *hostLayout = nullptr;
    int updates = 0;
};

// One author and recipient pairing. The avatar flags decide whether an address is set at all; when
// false the field keeps its default, which is how the placeholder case is reached.
struct HeaderCase {
    const char *name;
    Kind kind;
    std::optional<QString> author;
    bool authorAvatar;
    std::optional<QString> recipient;
    bool recipientAvatar;
    // What shows, in order: "author", "recipient", "arrow", "unknown".
    std::vector<QString> shown;
    QString shownName;
};

// GoogleTest finds this by argument lookup and prints the case name in failures instead of a dump
// of the struct's bytes. The other case structs do the same.
void PrintTo(const HeaderCase &c, std::ostream *os) { *os << c.name; }

class PostCardHeaderTest : public PostCardTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(PostCardHeaderTest, AvatarsArrowAndNameFollowAuthorAndRecipient)
{
    const HeaderCase &c = GetParam();
    PostFields fields{.authorName = c.author, .userRecipientName = c.recipient};
    if (c.authorAvatar)
        fields.authorAvatar = avatarUrl("author");
    if (c.recipientAvatar)
        fields.userRecipientAvatar = avatarUrl("recipient");
    PostCard *made = card(makePost(c.kind, fields));

    std::vector<QString> shown;
    QWidget *header = part(made, "postCardHeader");
    ASSERT_NE(header, nullptr);
    // Only direct children are read, so widgets nested inside an avatar do not count, and children
    // with other names are skipped. The list follows the order of the header's children, so the
    // comparison checks order as well as presence, but not positions on screen.
    for (QWidget *child : header->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->objectName() == "authorAvatar")
            shown.push_back("author");
        else if (child->objectName() == "recipientAvatar")
            shown.push_back("recipient");
        else if (child->objectName() == "recipientArrow")
            shown.push_back("arrow");
        else if (child->objectName() == "recipientUnknown")
            shown.push_back("unknown");
    }
    EXPECT_EQ(shown, c.shown);
    // A missing avatar is not an error here, since the comparison above has already settled which
    // ones should exist. An avatar shown without an address must report an empty one.
    if (auto *author = part<CardAvatar>(made, "authorAvatar")) {
        EXPECT_EQ(author->url(), c.authorAvatar ? avatarUrl("author") : QString());
    }
    if (auto *recipient = part<CardAvatar>(made, "recipientAvatar")) {
        EXPECT_EQ(recipient->url(), c.recipientAvatar ? avatarUrl("recipient") : QString());
    }
    auto *name = part<SchemeText>(made, "postCardName");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), c.shownName);
}

// When author and recipient are equal one avatar is enough, and it is the recipient's. Otherwise
// author, arrow and recipient show, with the unknown mark in place of a missing recipient avatar,
// and the name is the recipient's. A check ignores its recipient: "leo" to "coach" shows just the
// author and "leo". Two absent names count as equal, giving the recipient avatar and an empty
// name.
INSTANTIATE_TEST_SUITE_P(
    Headers, PostCardHeaderTest,
    ::testing::Values(
        HeaderCase{"own_training", Kind::Training, "ana", true, "ana", true, {"recipient"}, "ana"},
        HeaderCase{"trainer_for_customer_without_avatar", Kind::Training, "coach", true, "ana", false,
                   {"author", "arrow", "unknown"}, "ana"},
        HeaderCase{"trainer_for_customer_with_avatar", Kind::Training, "coach", true, "ana", true,
                   {"author", "arrow", "recipient"}, "ana"},
        HeaderCase{"diet_for_another", Kind::Diet, "coach", false, "leo", true, {"author", "arrow", "recipient"}, "leo"},
        HeaderCase{"own_diet", Kind::Diet, "leo", true, "leo", true, {"recipient"}, "leo"},
        HeaderCase{"check_with_recipient", Kind::Check, "leo", true, "coach", true, {"author"}, "leo"},
        HeaderCase{"names_absent", Kind::Training, std::nullopt, false, std::nullopt, false, {"recipient"}, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// The post id is a number while the user's current training and diet are texts, so the cases also
// cover how the two are matched.
struct PinCase {
    const char *name;
    Kind kind;
    std::optional<qint64> id;
    std::optional<QString> currentTraining;
    std::optional<QString> currentDiet;
    bool pinned;
};

void PrintTo(const PinCase &c, std::ostream *os) { *os << c.name; }

class PostCardPinTest : public PostCardTest, public ::testing::WithParamInterface<PinCase> {};

TEST_P(PostCardPinTest, PinMarkShowsForTheCurrentTrainingOrDiet)
{
    const PinCase &c = GetParam();
    // Both values are set before the card is built, because the mark is looked for straight after
    // construction.
    globalCurrentUser.userCurrentTraining = c.currentTraining;
    globalCurrentUser.userCurrentDiet = c.currentDiet;
    PostCard *made = card(makePost(c.kind, {.postId = c.id, .authorName = "ana", .userRecipientName = "ana"}));
    EXPECT_EQ(part(made, "pinMark") != nullptr, c.pinned);
}

// The id is compared with both values whatever the kind: training 9 is pinned because the current
// diet is "9". An absent id counts as 0, so it matches "0", yet it does not match an absent value.
INSTANTIATE_TEST_SUITE_P(
    Pins, PostCardPinTest,
    ::testing::Values(PinCase{"current_training", Kind::Training, 7, "7", "9", true},
                      PinCase{"current_diet", Kind::Diet, 9, "7", "9", true},
                      PinCase{"either_value_whatever_the_kind", Kind::Training, 9, "7", "9", true},
                      PinCase{"neither", Kind::Diet, 8, "7", "9", false},
                      PinCase{"absent_id_matches_zero", Kind::Training, std::nullopt, "0", std::nullopt, true},
                      PinCase{"absent_id_and_absent_values", Kind::Training, std::nullopt, std::nullopt, std::nullopt,
                              false},
                      PinCase{"absent_id_and_other_values", Kind::Diet, std::nullopt, "3", "4", false}),
    [](const auto &info) { return std::string(info.param.name); });

struct StripCase {
    const char *name;
    Kind kind;
    int items;
    // The name carries its namespace because that is how Qt's meta-object reports a class.
    const char *strip; // class name, or null
    bool nutrients;
};

void PrintTo(const StripCase &c, std::ostream *os) { *os << c.name; }

class PostCardStripTest : public PostCardTest, public ::testing::WithParamInterface<StripCase> {};

TEST_P(PostCardStripTest, ShowsTheStripOfItsContent)
{
    const StripCase &c = GetParam();
    PostCard *made = card(makePost(c.kind, {.authorName = "ana", .userRecipientName = "ana"}, c.items));
    // Searching for the base class finds a strip of any kind, so a null result proves there is
    // none, and a strip of the wrong kind is caught by the class name check.
    auto *strip = made->findChild<LazyTileStrip *>();
    if (!c.strip) {
        EXPECT_EQ(strip, nullptr);
    } else {
        ASSERT_NE(strip, nullptr);
        EXPECT_STREQ(strip->metaObject()->className(), c.strip);
        EXPECT_EQ(strip->count(), c.items);
    }
    EXPECT_EQ(part(made, "dietStrip") != nullptr, c.nutrients);
}

// Zero items must leave out the strip altogether, not show an empty one. For a diet the nutrient
// strip goes the same way: present with two meals, absent with none.
INSTANTIATE_TEST_SUITE_P(
    Strips, PostCardStripTest,
    ::testing::Values(StripCase{"training_days", Kind::Training, 3, "trevalo::TrainingDayContainer", false},
                      StripCase{"training_without_days", Kind::Training, 0, nullptr, false},
                      StripCase{"diet_meals_and_totals", Kind::Diet, 2, "trevalo::DietMealContainer", true},
                      StripCase{"diet_without_meals_nor_totals", Kind::Diet, 0, nullptr, false},
                      StripCase{"check_photos", Kind::Check, 2, "trevalo::CheckImageContainer", false},
                      StripCase{"check_without_photos", Kind::Check, 0, nullptr, false}),
    [](const auto &info) { return std::string(info.param.name); });

struct TileNameCase {
    const char *name;
    // A function rather than a finished post, so the model objects are built inside the running
    // test and not while the cases are being registered.
    std::function<std::shared_ptr<const Post>()> post;
    QString secondTile; // what a screen reader reads for the second tile
};

void PrintTo(const TileNameCase &c, std::ostream *os) { *os << c.name; }

class PostCardTileNameTest : public PostCardTest, public ::testing::WithParamInterface<TileNameCase> {};

// A tile of a card's strip is a button read by what it stands for: a day by
// its training too, since a list holds many.
TEST_P(PostCardTileNameTest, ATileIsAButtonNamedByWhatItOpens)
{
    const TileNameCase &c = GetParam();
    PostCard *made = card(c.post());
    auto *strip = made->findChild<LazyTileStrip *>();
    ASSERT_NE(strip, nullptr);
    // Tiles are created lazily, so the second one, at index 1, may not exist yet when the card is
    // first shown. Its accessible interface can be asked for only once it does.
    ASSERT_TRUE(waitUntil([&] { return strip->tile(1) != nullptr; }));
    // Qt owns the returned interface, so it must not be deleted here.
    QAccessibleInterface *tile = QAccessible::queryAccessibleInterface(strip->tile(1));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->role(), QAccessible::Button);
    EXPECT_EQ(tile->text(QAccessible::Name), c.secondTile);
}

INSTANTIATE_TEST_SUITE_P(
    Tiles, PostCardTileNameTest,
    ::testing::Values(
        TileNameCase{"training_day",
                     [] {
                         // The expected name joins the training's title, the day's number counted
                         // from 1, the day's own name and its exercise count. Index 1 therefore
                         // reads "Day 2", and a day built with an empty list reads "Exercises: 0".
                         std::vector<TrainingDay> days{TrainingDay(QStringLiteral("Lunes"), {}),
                                                       TrainingDay(QStringLiteral("Miércoles"), {})};
                         return std::make_shared<Training>(
                             Training::Args{.post = {.postTitle = QStringLiteral("Fuerza")}, .trainingDays = days});
                     },
                     QStringLiteral("Fuerza\nDay 2\nMiércoles\nExercises: 0")},
        TileNameCase{"check_photo",
                     [] {
                         auto check = std::make_shared<Check>();
                         // The expected name depends on the photo's position and the number of
                         // photos, 2 of 2, so the test does not wait for either picture to load.
                         check->setCheckPhotos(
                             QStringList{QStringLiteral("http://127.0.0.1:1/a.jpg"), QStringLiteral("http://127.0.0.1:1/b.jpg")});
                         return check;
                     },
                     QStringLiteral("Photos 2/2")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PostCardTest, CheckStripDropsEmptyPhotoTexts)
{
    auto check = std::make_shared<Check>();
    // Empty texts sit first and third, so the two that remain must move up and keep their order.
    // The last one is not a web address and must still be kept.
    check->setCheckPhotos(QStringList{"", server.baseUrl() + "/a.jpg", "", "c3RvcmVk"});
    PostCard *made = card(check);
    auto *strip = made->findChild<CheckImageContainer *>();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->urls(), QStringList({server.baseUrl() + "/a.jpg", "c3RvcmVk"}));

    // When dropping the empty texts leaves nothing, the card must behave as if there were no
    // photos and build no strip.
    auto onlyEmpty = std::make_shared<Check>();
    onlyEmpty->setCheckPhotos(QStringList{"", ""});
    EXPECT_EQ(card(onlyEmpty)->findChild<CheckImageContainer *>(), nullptr);
}

struct RecipientCase {
    const char *name;
    std::optional<QString> recipient;
    bool isMine;
};

void PrintTo(const RecipientCase &c, std::ostream *os) { *os << c.name; }

class PostCardRecipientTest : public PostCardTest, public ::testing::WithParamInterface<RecipientCase> {};

// The author is "coach" in all cases, so the answer can come only from comparing the recipient
// with the current user "ana". An absent recipient is not mine, although the header treats two
// absent names as the user's own post.
TEST_P(PostCardRecipientTest, DayStripKnowsWhetherTheTrainingIsMine)
{
    const RecipientCase &c = GetParam();
    PostCard *made = card(makePost(Kind::Training, {.authorName = "coach", .userRecipientName = c.recipient}, 1));
    auto *strip = made->findChild<TrainingDayContainer *>();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->isMine(), c.isMine);
}

INSTANTIATE_TEST_SUITE_P(Recipients, PostCardRecipientTest,
                         ::testing::Values(RecipientCase{"for_me", "ana", true},
                                           RecipientCase{"for_another", "leo", false},
                                           RecipientCase{"for_nobody", std::nullopt, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PostCardTest, ThumbnailAndDescriptionOnlyWhenThere)
{
    const QString image = server.baseUrl() + "/featured.jpg";
    PostCard *withAll = card(makePost(Kind::Training, {.postImageUrl = image, .description = "Three rounds"}));
    auto *thumbnail = part(withAll, "postThumbnail");
    ASSERT_NE(thumbnail, nullptr);
    // The size belongs to the card's layout and not to the picture, which the server sends as 20
    // by 20.
    EXPECT_EQ(thumbnail->size(), QSize(40, 50));
    ASSERT_NE(withAll->findChild<ExpandableText *>(), nullptr);
    EXPECT_EQ(withAll->findChild<ExpandableText *>()->text(), "Three rounds");

    // The fields are set but empty here, and that must count the same as not being set.
    PostCard *bare = card(makePost(Kind::Diet, {.postImageUrl = "", .description = ""}));
    EXPECT_EQ(part(bare, "postThumbnail"), nullptr);
    EXPECT_EQ(bare->findChild<ExpandableText *>(), nullptr);

    // This check has the same image address as the first card, so the missing thumbnail can come
    // only from the kind.
    PostCard *check = card(makePost(Kind::Check, {.postImageUrl = image}));
    EXPECT_EQ(part(check, "postThumbnail"), nullptr) << "a check never has a thumbnail";
}

struct DatesCase {
    const char *name;
    std::optional<QString> created;
    std::optional<QString> modified;
    QString createdText;
    QString editedText; // the date after "Edited: "; empty: no edited date
};

void PrintTo(const DatesCase &c, std::ostream *os) { *os << c.name; }

class PostCardDatesTest : public PostCardTest, public ::testing::WithParamInterface<DatesCase> {};

TEST_P(PostCardDatesTest, EditedDateOnlyWhenTheTextsDiffer)
{
    const DatesCase &c = GetParam();
    PostCard *made = card(makePost(Kind::Training, {.createdDate = c.created, .modifiedDate = c.modified}));
    auto *created = part<SchemeText>(made, "createdDate");
    ASSERT_NE(created, nullptr);
    // The created label exists even when there is no date; its text is then the isolated form of
    // an empty string.
    EXPECT_EQ(created->text(), isolated(c.createdText));
    auto *edited = part<SchemeText>(made, "editedDate");
    if (c.editedText.isEmpty()) {
        EXPECT_EQ(edited, nullptr);
    } else {
        ASSERT_NE(edited, nullptr);
        // Only the date is wrapped by isolated, so the "Edited: " prefix stays outside it.
        EXPECT_EQ(edited->text(), "Edited: " + isolated(c.editedText));
    }
}

// The stored texts are compared, not the formatted dates: 10:00 and 18:30 on one day differ, so
// the edited date shows although it reads the same as the created one. A text like 05-03-2024 is
// read day first, giving 05/03/2024. A text that is no date passes through as it is, and a
// modified date alone still shows as edited.
INSTANTIATE_TEST_SUITE_P(
    Dates, PostCardDatesTest,
    ::testing::Values(
        DatesCase{"same_texts", "2024-03-05T10:00:00", "2024-03-05T10:00:00", "05/03/2024", ""},
        DatesCase{"both_absent", std::nullopt, std::nullopt, "", ""},
        DatesCase{"same_day_other_time", "2024-03-05T10:00:00", "2024-03-05T18:30:00", "05/03/2024",
                  "05/03/2024"},
        DatesCase{"later_day", "05-03-2024", "07-04-2024", "05/03/2024", "07/04/2024"},
        DatesCase{"only_modified", std::nullopt, "2024-03-05T10:00:00", "", "05/03/2024"},
        DatesCase{"unreadable_shown_unchanged", "yesterday", "today", "yesterday", "today"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PostCardTest, MenuIsTheCardsOwn)
{
    auto post = makePost(Kind::Diet, {.postId = 4});
    PostCard *made = card(post);
    auto *menu = made->findChild<PostPopupMenu *>();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->fromPostPage());
    // Comparing addresses proves that the menu acts on the very post the card was given and not on
    // a copy.
    EXPECT_EQ(&menu->post(), post.get());
}

TEST_F(PostCardTest, ThumbnailOpensTheImageSheetNotThePage)
{
    const QString image = server.baseUrl() + "/featured.jpg";
    PostCard *made = card(makePost(Kind::Training, {.postTitle = "Push day", .postImageUrl = image}));
    QWidget *thumbnail = part(made, "postThumbnail");
    ASSERT_NE(thumbnail, nullptr);
    // The thumbnail sits inside a card whose title click opens the post's page, so the click must
    // be used up by the thumbnail. The depth still being 1 shows that it was.
    click(thumbnail, QRectF(thumbnail->rect()).center());

    EXPECT_EQ(navigator->depth(), 1);
    // The sheet lies outside the card, so the search starts from the whole window. Exactly one
    // sheet also rules out a click handled twice.
    const auto sheets = navigator->window()->findChildren<DraggableSheet *>();
    ASSERT_EQ(sheets.size(), 1);
    auto *panel = qobject_cast<ViewerSheetPanel *>(sheets.front()->panel());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->title(), "Push day");
    EXPECT_DOUBLE_EQ(sheets.front()->fraction(), 0.9);
    auto *picture = panel->findChild<CachedPicture *>("featuredImage");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->url(), image);
    // Waiting for Loaded shows that the sheet really fetches the picture, beyond holding the right
    // address.
    EXPECT_TRUE(waitUntil([&] { return picture->state() == CachedPicture::State::Loaded; }));
}

struct OpenCase {
    const char *name;
    Kind kind;
    const char *page;
};

void PrintTo(const OpenCase &c, std::ostream *os) { *os << c.name; }

class PostCardOpenTest : public PostCardTest, public ::testing::WithParamInterface<OpenCase> {};

// Follows one visit from click to close for each kind. The counter must still be 0 while the page
// is open, because the update belongs to closing it.
TEST_P(PostCardOpenTest, TitleClickPushesThePageAndClosingItUpdatesOnce)
{
    PostCard *made = card(makePost(GetParam().kind, {.postTitle = "Push day", .description = "Some text"}, 1));
    QWidget *title = part(made, "postCardTitle");
    ASSERT_NE(title, nullptr);
    click(title, QRectF(title->rect()).center());
    ASSERT_EQ(navigator->depth(), 2);
    EXPECT_EQ(navigator->currentPage()->objectName(), GetParam().page);
    EXPECT_EQ(updates, 0);

    navigator->pop();
    EXPECT_TRUE(waitUntil([&] { return updates > 0; }));
    // The wait above stops at the first update, so this quiet time gives a second one the chance
    // to arrive before the count is checked.
    nothingHappensFor(100);
    EXPECT_EQ(updates, 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PostCardOpenTest,
                         ::testing::Values(OpenCase{"training", Kind::Training, "trainingPage"},
                                           OpenCase{"diet", Kind::Diet, "dietPage"},
                                           OpenCase{"check", Kind::Check, "checkPage"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PostCardTest, ReadMoreTakesItsOwnClick)
{
    // Four lines are enough to overflow the collapsed text, which is what makes the toggle button
    // appear.
    PostCard *made = card(makePost(Kind::Training, {.description = "One\nTwo\nThree\nFour"}));
    auto *text = made->findChild<ExpandableText *>();
    ASSERT_NE(text, nullptr);
    // Whether the text overflows is known only after layout, so the button has to become visible
    // before it can be clicked.
    ASSERT_TRUE(waitUntil([&] { return text->toggleButton()->isVisible(); }));
    QWidget *button = text->toggleButton();
    click(button, QRectF(button->rect()).center());
    EXPECT_TRUE(text->isExpanded());
    // Expanding the text must not reach the card as a click too, which would open the page and
    // make the depth 2.
    EXPECT_EQ(navigator->depth(), 1);
}

// A list may rebuild and destroy its cards while a post's page is open. The update therefore must
// not depend on the card being alive when the page closes.
TEST_F(PostCardTest, ClosingThePageAfterTheCardWentStillUpdatesOnce)
{
    QPointer<PostCard> made = card(makePost(Kind::Diet, {.postTitle = "Cut"}));
    made->openPost();
    ASSERT_EQ(navigator->depth(), 2);
    // Deletes the card under its open page. The QPointer turns null by itself, so no dangling
    // pointer is left in the test.
    delete made.data();
    navigator->pop();
    EXPECT_TRUE(waitUntil([&] { return updates == 1; }));
}

} // namespace

} // namespace test_post_card
