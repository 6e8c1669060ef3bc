/*
 * Tests the check record: reading it from JSON, writing it as a JSON map and as form fields, and
 * copying it. Reading gives "" for an absent text but leaves the description, the privacy flag and
 * the image unset. Both writers put out the same 19 keys in the same order, without the privacy
 * flag. Copying turns unset texts into "" and drops the flag and the image. A table of keys and
 * member pointers drives the loops, and fullCheck() supplies a new complete record to the tests
 * that write or copy one.
 */
#include "model/check.h"

#include "record_test_support.h"

#include <array>

namespace test_check {

using namespace trevalo;
using trevalo::test::json;
using trevalo::test::typeErrorAt;

namespace {

using CheckText = std::optional<QString> Check::*;

// Ties a JSON key to the optional text it must fill, so that loops can set the key and then read
// the field through the member pointer.
struct TextKey {
    const char *key;
    CheckText field;
};

// Every text key of a check and its field.
const std::array<TextKey, 17> kTexts{{
    {"post_title", &Check::postTitle},
    {"created_date", &Check::createdDate},
    {"modified_date", &Check::modifiedDate},
    {"author_name", &Check::authorName},
    {"author_avatar", &Check::authorAvatar},
    {"user_recipient_name", &Check::userRecipientName},
    {"user_recipient_avatar", &Check::userRecipientAvatar},
    {"check_weight", &Check::checkWeight},
    {"check_neck", &Check::checkNeck},
    {"check_chest", &Check::checkChest},
    {"check_biceps", &Check::checkBiceps},
    {"check_forearm", &Check::checkForearm},
    {"check_waist", &Check::checkWaist},
    {"check_hip", &Check::checkHip},
    {"check_thigh", &Check::checkThigh},
    {"check_calf", &Check::checkCalf},
    {"post_description", &Check::description},
}};

// Sets each key that the reader takes. The measures are texts and not numbers, so "38,5" with its
// decimal comma is kept as written. The image is left unset, since no key fills it.
Check fullCheck()
{
    return Check::fromJson(json(R"({
        "post_id": 31, "is_private": true,
        "post_title": "Semana 1", "created_date": "2023-03-01", "modified_date": "2023-03-02",
        "author_name": "ana", "author_avatar": "https://img/ana.png",
        "user_recipient_name": "luis", "user_recipient_avatar": "https://img/luis.png",
        "post_description": "Fasting",
        "check_weight": "80.5", "check_neck": "38", "check_chest": "100", "check_biceps": "35",
        "check_forearm": "30", "check_waist": "85", "check_hip": "95", "check_thigh": "58", "check_calf": "38,5",
        "check_photos": ["https://img/a.jpg", "https://img/b.jpg"]
    })"));
}

} // namespace

// Absent texts read as "" and an absent id as 0, but the description, isPrivate and postImageUrl
// stay std::nullopt. Code that uses the description of a read check must therefore allow for no
// value.
TEST(CheckRead, EmptyObjectGivesEmptyTextsAndUnsetDescription)
{
    const Check c = Check::fromJson(json("{}"));
    EXPECT_EQ(c.kind(), PostKind::Check);
    EXPECT_EQ(c.postId, 0);
    EXPECT_EQ(c.isPrivate, std::nullopt);
    EXPECT_EQ(c.postImageUrl, std::nullopt);
    for (const TextKey &text : kTexts) {
        // The description follows the opposite rule to the other texts. The if and else can do
        // without braces because a gtest macro expands to one statement that does not capture the
        // else.
        if (text.field == &Check::description)
            EXPECT_EQ(c.*text.field, std::nullopt);
        else
            EXPECT_EQ(c.*text.field, QString("")) << text.key;
    }
    EXPECT_TRUE(c.checkPhotos().empty());
}

// Whole records are compared, so null has to give the same result as a missing key for every
// field, including the description, which stays unset.
TEST(CheckRead, NullCountsAsAbsent)
{
    Json object = Json::object();
    for (const TextKey &text : kTexts)
        object[text.key] = nullptr;
    object["post_id"] = nullptr;
    object["is_private"] = nullptr;
    object["check_photos"] = nullptr;
    EXPECT_EQ(Check::fromJson(object), Check::fromJson(json("{}")));
}

// The value is made from the key, such as "v:check_hip". Two keys with their fields swapped would
// pass if the values were equal or empty.
TEST(CheckRead, EachKeyReachesItsField)
{
    Json object = Json::object();
    for (const TextKey &text : kTexts)
        object[text.key] = std::string("v:") + text.key;
    const Check c = Check::fromJson(object);
    for (const TextKey &text : kTexts)
        EXPECT_EQ(c.*text.field, QString("v:") + text.key);
}

TEST(CheckRead, FullObject)
{
    const Check c = Check::fromJson(json(R"({"post_id": 5, "is_private": false,
        "featured_image": 12, "check_weight": "80.5",
        "check_photos": ["https://img/a.jpg", 7, "https://img/b.jpg"]})"));
    EXPECT_EQ(c.postId, 5);
    // A stored false must stay apart from std::nullopt, which stands for an absent or null key.
    EXPECT_EQ(c.isPrivate, false);
    // A check never has a featured image; the key is ignored whatever it holds.
    EXPECT_EQ(c.postImageUrl, std::nullopt);
    EXPECT_EQ(c.checkWeight, QString("80.5"));
    // List elements are taken in their text form, so the number 7 becomes "7" and keeps its place
    // between the two addresses.
    EXPECT_EQ(c.checkPhotos(), (QStringList{"https://img/a.jpg", "7", "https://img/b.jpg"}));
}

// Nothing here is converted: a measure must be a JSON string, the id a JSON integer and the photos
// a list. So 80.5 as a weight, "31" and 31.0 as an id all fail, each at its own key.
TEST(CheckRead, WrongTypesFail)
{
    struct Case {
        const char *json;
        const char *path;
    } cases[] = {
        {R"({"check_weight": 80.5})", "check_weight"},
        {R"({"check_calf": 38})", "check_calf"},
        {R"({"post_id": "31"})", "post_id"},
        {R"({"post_id": 31.0})", "post_id"},
        {R"({"is_private": "yes"})", "is_private"},
        {R"({"check_photos": {}})", "check_photos"},
        {R"({"check_photos": "https://img/a.jpg"})", "check_photos"},
    };
    for (const Case &c : cases) {
        const Json object = json(c.json);
        EXPECT_TRUE(typeErrorAt([&] { Check::fromJson(object); }, c.path)) << c.json;
    }
    // An object with the one wrong key is enough, as a check has no required keys that could fail
    // first.
    for (const TextKey &text : kTexts) {
        const Json object{{text.key, 1}};
        EXPECT_TRUE(typeErrorAt([&] { Check::fromJson(object); }, text.key));
    }
}

// The privacy flag has no entry, although fullCheck() sets it to true. The text is compared
// exactly, so the order of the keys counts.
TEST(CheckWrite, MapHasNineteenEntriesInOrder)
{
    EXPECT_EQ(Check::getCheckMap(fullCheck()).dump(),
              R"({"post_id":31,"post_title":"Semana 1","created_date":"2023-03-01",)"
              R"("modified_date":"2023-03-02","author_name":"ana","author_avatar":"https://img/ana.png",)"
              R"("user_recipient_name":"luis","user_recipient_avatar":"https://img/luis.png",)"
              R"("post_description":"Fasting","check_weight":"80.5","check_neck":"38","check_chest":"100",)"
              R"("check_biceps":"35","check_forearm":"30","check_waist":"85","check_hip":"95",)"
              R"("check_thigh":"58","check_calf":"38,5",)"
              R"("check_photos":["https://img/a.jpg","https://img/b.jpg"]})");

    // An unset description is written as "", so the difference between unset and empty that
    // reading keeps is lost in the map.
    EXPECT_EQ(Check::getCheckMap(Check()).dump(),
              R"({"post_id":0,"post_title":"","created_date":"","modified_date":"","author_name":"",)"
              R"("author_avatar":"","user_recipient_name":"","user_recipient_avatar":"",)"
              R"("post_description":"","check_weight":"","check_neck":"","check_chest":"",)"
              R"("check_biceps":"","check_forearm":"","check_waist":"","check_hip":"",)"
              R"("check_thigh":"","check_calf":"","check_photos":[]})");
}

// Form fields are an ordered list of name and value pairs in which every value is text, the id and
// the photo list included.
TEST(CheckWrite, FormFieldsOfANewCheck)
{
    const auto fields = Check::getCheckFormFields(Check());
    const char *const keys[] = {"post_id", "post_title", "created_date", "modified_date", "author_name",
                                "author_avatar", "user_recipient_name", "user_recipient_avatar",
                                "post_description", "check_weight", "check_neck", "check_chest",
                                "check_biceps", "check_forearm", "check_waist", "check_hip",
                                "check_thigh", "check_calf", "check_photos"};
    // ASSERT ends the test on a wrong count. With more fields than names, the loop would index
    // past the end of keys.
    ASSERT_EQ(fields.size(), std::size(keys));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].first, QString(keys[i]));
        // The first field, the id, gives "0", the last one, the photo list, gives "[]", and those
        // between give "". With 19 fields these are i = 0, i = 18 and 1 to 17.
        const QString expected = i == 0 ? "0" : i + 1 == fields.size() ? "[]" : "";
        EXPECT_EQ(fields[i].second, expected) << keys[i];
    }
}

// The photo list is sent as one text: brackets around it, a comma and a space between the
// addresses, and no quotes. It looks like a JSON array but is not one.
TEST(CheckWrite, FormFieldTextForms)
{
    struct Case {
        QStringList photos;
        const char *expected;
    } cases[] = {
        {{}, "[]"},
        {{"https://img/a.jpg"}, "[https://img/a.jpg]"},
        {{"https://img/a.jpg", "https://img/b.jpg"}, "[https://img/a.jpg, https://img/b.jpg]"},
    };
    for (const Case &c : cases) {
        Check check;
        check.setCheckPhotos(c.photos);
        EXPECT_EQ(Check::getCheckFormFields(check).back(),
                  std::make_pair(QString("check_photos"), QString(c.expected)));
    }

    // Texts go unchanged: no JSON quoting or escaping.
    Check check;
    check.postId = 1234;
    check.postTitle = QString("Semana \"1\" — ñ");
    check.checkWeight = QString("80,5");
    const auto fields = Check::getCheckFormFields(check);
    EXPECT_EQ(fields[0].second, QString("1234"));
    EXPECT_EQ(fields[1].second, QString("Semana \"1\" — ñ"));
    // Index 9 is the first measure. The id, seven texts and the description take 0 to 8, so a
    // field put in before it shifts this position.
    EXPECT_EQ(fields[9], std::make_pair(QString("check_weight"), QString("80,5")));
}

// For a record without photos, checkPhotos() gives an empty list that is not stored in it.
// Appending to the local copy changes nothing, and hasCheckPhotos() can still tell that no list
// was set.
TEST(CheckModel, UnsetPhotoListIsNotStored)
{
    Check check;
    QStringList photos = check.checkPhotos();
    photos.append("https://img/a.jpg");
    EXPECT_FALSE(check.hasCheckPhotos());
    EXPECT_TRUE(check.checkPhotos().isEmpty());
    // Asks another record as well, since an empty list shared between records would show the
    // appended address here.
    EXPECT_TRUE(Check().checkPhotos().isEmpty());
}

TEST(CheckCopy, KeepsValuesAndSharesNoPhotoList)
{
    Check source = fullCheck();
    // Set by hand because no JSON key fills it; without a value here, the check that the copy
    // drops it would prove nothing.
    source.postImageUrl = QString("https://img/x.jpg");
    const Check before = source;
    Check copy = Check::copyCheck(source);

    EXPECT_EQ(copy.postId, 31);
    EXPECT_EQ(copy.createdDate, QString("2023-03-01"));
    EXPECT_EQ(copy.modifiedDate, QString("2023-03-02"));
    for (const TextKey &text : kTexts)
        EXPECT_EQ(copy.*text.field, source.*text.field) << text.key;
    EXPECT_EQ(copy.checkPhotos(), source.checkPhotos());
    // The source has true here, so the unset flag shows that copyCheck() leaves it out.
    EXPECT_EQ(copy.isPrivate, std::nullopt);
    EXPECT_EQ(copy.postImageUrl, std::nullopt);

    // Edits the copy in three ways: an element removed, a string inside the list extended, and a
    // text extended. After removeFirst() the second of the two photos is at index 0, so the next
    // line has an element to change.
    copy.mutableCheckPhotos().removeFirst();
    copy.mutableCheckPhotos()[0].append("?v=2");
    copy.checkWeight->append("0");
    EXPECT_EQ(source, before);
}

// The copy does not keep unset apart from empty: even the description, which a read leaves unset,
// becomes "".
TEST(CheckCopy, UnsetFieldsBecomeEmpty)
{
    const Check copy = Check::copyCheck(Check());
    EXPECT_EQ(copy.postId, 0);
    for (const TextKey &text : kTexts)
        EXPECT_EQ(copy.*text.field, QString("")) << text.key;
    EXPECT_TRUE(copy.checkPhotos().isEmpty());
    EXPECT_EQ(copy.isPrivate, std::nullopt);
}

} // namespace test_check
