/*
 * Reads a body check from JSON, writes it as JSON or as form fields, and copies it. One table of
 * keys and member pointers drives the measures in the reader, the JSON writer and the copy, so
 * these cannot drift apart. The form fields are derived from the JSON map, so a change to the map
 * reaches both write shapes.
 */
#include "model/check.h"

#include "model/json_read.h"

#include <array>

namespace trevalo {

using namespace jsonread;

namespace {

// Ties a wire key to the member that holds its value. A measure without a row in the table is
// neither read, written nor copied.
struct Measure {
    const char *key;
    std::optional<QString> Check::*field;
};

// The nine measures in wire order.
const std::array<Measure, 9> kMeasures{{
    {"check_weight", &Check::checkWeight},
    {"check_neck", &Check::checkNeck},
    {"check_chest", &Check::checkChest},
    {"check_biceps", &Check::checkBiceps},
    {"check_forearm", &Check::checkForearm},
    {"check_waist", &Check::checkWaist},
    {"check_hip", &Check::checkHip},
    {"check_thigh", &Check::checkThigh},
    {"check_calf", &Check::checkCalf},
}};

// An absent text becomes a set, empty one. The two states compare unequal in an optional.
QString textOrEmpty(const Json &object, const char *key)
{
    return optString(object, key).value_or(QString(""));
}

} // namespace

Check Check::fromJson(const Json &object)
{
    requireObject(object);
    Check check;
    // The private flag and the description below stay unset when absent, unlike the other texts,
    // which fall back to empty.
    check.isPrivate = optBool(object, "is_private");
    check.postId = optInt(object, "post_id").value_or(0);
    check.postTitle = textOrEmpty(object, "post_title");
    check.createdDate = textOrEmpty(object, "created_date");
    check.modifiedDate = textOrEmpty(object, "modified_date");
    check.authorName = textOrEmpty(object, "author_name");
    check.authorAvatar = textOrEmpty(object, "author_avatar");
    check.userRecipientName = textOrEmpty(object, "user_recipient_name");
    check.userRecipientAvatar = textOrEmpty(object, "user_recipient_avatar");
    check.description = optString(object, "post_description");
    for (const Measure &measure : kMeasures)
        check.*measure.field = textOrEmpty(object, measure.key);
    check.setCheckPhotos(textList(object, "check_photos"));
    return check;
}

// Leaves out the private flag. The nine entries of the literal, the nine measures and the photo
// list make up the 19.
Json Check::getCheckMap(const Check &check)
{
    Json map{
        {"post_id", check.postId.value_or(0)},
        {"post_title", toWire(check.postTitle)},
        {"created_date", toWire(check.createdDate)},
        {"modified_date", toWire(check.modifiedDate)},
        {"author_name", toWire(check.authorName)},
        {"author_avatar", toWire(check.authorAvatar)},
        {"user_recipient_name", toWire(check.userRecipientName)},
        {"user_recipient_avatar", toWire(check.userRecipientAvatar)},
        {"post_description", toWire(check.description)},
    };
    // The map keeps insertion order, so the measures must be added after the literal and before
    // the photos.
    for (const Measure &measure : kMeasures)
        map[measure.key] = toWire(check.*measure.field);
    // Starting from an explicit array makes an empty photo list go out as [] and not as null.
    Json photos = Json::array();
    for (const QString &url : check.checkPhotos())
        photos.push_back(toWire(url));
    map["check_photos"] = std::move(photos);
    return map;
}

std::vector<std::pair<QString, QString>> Check::getCheckFormFields(const Check &check)
{
    // A named local, since items() refers to the map and would dangle on a temporary.
    const Json map = getCheckMap(check);
    std::vector<std::pair<QString, QString>> fields;
    fields.reserve(map.size());
    for (const auto &[key, value] : map.items()) {
        QString text;
        if (value.is_array()) {
            // The backend takes the kept photos as one bracketed, unquoted list.
            QStringList urls;
            for (const Json &url : value)
                urls.append(textForm(url));
            // Photos a.jpg and b.jpg give "[a.jpg, b.jpg]"; no photos give "[]".
            text = u'[' + urls.join(QStringLiteral(", ")) + u']';
        } else {
            text = textForm(value);
        }
        fields.emplace_back(QString::fromStdString(key), std::move(text));
    }
    return fields;
}

// Fills unset texts with empty ones and an unset id with 0, and does not carry the private flag
// over, so a copy can compare unequal to its source.
Check Check::copyCheck(const Check &check)
{
    const QString none("");
    Check copy;
    copy.postId = check.postId.value_or(0);
    copy.postTitle = check.postTitle.value_or(none);
    copy.createdDate = check.createdDate.value_or(none);
    copy.modifiedDate = check.modifiedDate.value_or(none);
    copy.authorName = check.authorName.value_or(none);
    copy.authorAvatar = check.authorAvatar.value_or(none);
    copy.userRecipientName = check.userRecipientName.value_or(none);
    copy.userRecipientAvatar = check.userRecipientAvatar.value_or(none);
    copy.description = check.description.value_or(none);
    for (const Measure &measure : kMeasures)
        copy.*measure.field = (check.*measure.field).value_or(none);
    // The getter yields a plain list, so the copy is handed a list even where the source stored
    // none.
    copy.setCheckPhotos(check.checkPhotos());
    return copy;
}

} // namespace trevalo
