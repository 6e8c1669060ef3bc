/*
 * Reads exercises from JSON, writes them to the cache form and builds the placeholder for an
 * unknown one. Reader and writer use the same 14 keys, so a key changed in one must change in the
 * other. The reader and the placeholder both go through the Args constructor, which guarantees an
 * id. The file also derives the URL of the small picture, which foods use too.
 */
#include "model/exercise.h"

#include "generated/l10n.h"
#include "model/json_read.h"

namespace trevalo {

using namespace jsonread;

Exercise::Exercise(Args args)
    : Post(std::move(args.post))
    , typeExercise(std::move(args.typeExercise))
    , mainMuscle(std::move(args.mainMuscle))
    , level(std::move(args.level))
    , videoUrl(std::move(args.videoUrl))
    , affectedMuscles_(std::move(args.affectedMuscles))
    , equipment_(std::move(args.equipment))
{
    // Tests the member, as args.post has been moved from by now. The default constructor delegates
    // here too, so its id is 0.
    if (!postId)
        postId = 0;
}

Exercise Exercise::fromJson(const Json &object)
{
    requireObject(object);
    const auto text = [&](const char *key) { return optString(object, key).value_or(QString("")); };

    const auto id = optInt(object, "id");
    // Refused here, because the constructor would quietly turn a missing id into 0.
    if (!id)
        throw JsonTypeError("id", "expected an integer, found nothing");
    auto level = optString(object, "exercise_difficulty");
    // Only a missing difficulty is refused; an empty text passes.
    if (!level)
        throw JsonTypeError("exercise_difficulty", "expected a string, found nothing");

    // The recipient and the private flag are not named here, so they keep their defaults.
    return Exercise({
        .post = {
            .postId = id,
            .postTitle = text("title"),
            .postImageUrl = text("featured_image"),
            .createdDate = text("created_date"),
            .modifiedDate = text("modified_date"),
            .authorName = text("author_name"),
            .authorAvatar = text("author_avatar"),
            .description = text("content"),
        },
        .typeExercise = text("exercise_type"),
        .mainMuscle = text("exercise_main_muscle"),
        .affectedMuscles = textList(object, "exercise_muscles"),
        .level = std::move(level),
        .equipment = textList(object, "exercise_equipment"),
        .videoUrl = text("exercise_video"),
    });
}

// An empty list gives [] and not null.
static Json stringArray(const QStringList &list)
{
    Json array = Json::array();
    for (const QString &item : list)
        array.push_back(toWire(item));
    return array;
}

Json Exercise::toJson() const
{
    return Json{
        {"id", postId.value_or(0)},
        {"title", toWire(postTitle)},
        {"created_date", toWire(createdDate)},
        {"modified_date", toWire(modifiedDate)},
        {"author_name", toWire(authorName)},
        {"author_avatar", toWire(authorAvatar)},
        {"featured_image", toWire(postImageUrl)},
        {"content", toWire(description)},
        {"exercise_type", toWire(typeExercise)},
        {"exercise_main_muscle", toWire(mainMuscle)},
        {"exercise_muscles", stringArray(affectedMuscles())},
        {"exercise_difficulty", toWire(level)},
        {"exercise_equipment", stringArray(equipment())},
        {"exercise_video", toWire(videoUrl)},
    };
}

// The title is looked up at the time of the call and stored as text, so an existing placeholder
// keeps its language after a switch.
Exercise Exercise::empty()
{
    const QString none("");
    return Exercise({
        .post = {
            .postId = 0,
            .postTitle = S::current().exerciseNotFound(),
            .postImageUrl = none,
            .createdDate = none,
            .modifiedDate = none,
            .authorName = none,
            .authorAvatar = none,
            .description = none,
        },
        .typeExercise = none,
        .mainMuscle = none,
        .affectedMuscles = QStringList(),
        .level = none,
        .equipment = QStringList(),
        .videoUrl = none,
    });
}

QString smallImageUrl(const QString &url)
{
    // The last dot counts, so dots earlier in the URL do no harm. Without one the result is -1,
    // which also covers an empty URL.
    const qsizetype dot = url.lastIndexOf(u'.');
    if (dot < 0)
        return url;
    // For "photo.jpg" the dot is at 5: left(5) is "photo" and mid(5) is ".jpg", with its dot.
    return url.left(dot) + QStringLiteral("-300x300") + url.mid(dot);
}

// An unset picture gives an empty text.
QString Exercise::postImageUrlMini() const
{
    return smallImageUrl(postImageUrl.value_or(QString("")));
}

} // namespace trevalo
