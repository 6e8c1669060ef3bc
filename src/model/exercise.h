#pragma once

#include "model/post.h"

#include <QStringList>

namespace trevalo {

// An entry of the exercise catalogue. Its id is always set; it has no
// recipient and no private flag.
class Exercise final : public Post {
public:
    struct Args {
        PostFields post;
        std::optional<QString> typeExercise;
        std::optional<QString> mainMuscle;
        std::optional<QStringList> affectedMuscles;
        std::optional<QString> level;
        std::optional<QStringList> equipment;
        std::optional<QString> videoUrl;
    };

    Exercise() : Exercise(Args{}) {}
    explicit Exercise(Args args);

    PostKind kind() const override { return PostKind::Exercise; }

    std::optional<QString> typeExercise;
    std::optional<QString> mainMuscle;
    std::optional<QString> level;
    std::optional<QString> videoUrl;

    const QStringList &affectedMuscles() const { return affectedMuscles_.get(); }
    void setAffectedMuscles(std::optional<QStringList> muscles) { affectedMuscles_.set(std::move(muscles)); }
    const QStringList &equipment() const { return equipment_.get(); }
    void setEquipment(std::optional<QStringList> equipment) { equipment_.set(std::move(equipment)); }

    // Reads a backend object or a cached entry.
    static Exercise fromJson(const Json &object);
    // The cache form: 14 keys in wire order.
    Json toJson() const;

    // Stands in for an id the catalogue lacks; titled in the current language.
    static Exercise empty();

    // The backend's 300 by 300 rendition of the picture.
    QString postImageUrlMini() const;

    bool operator==(const Exercise &) const = default;

private:
    OptionalList<QStringList> affectedMuscles_;
    OptionalList<QStringList> equipment_;
};

// "photo.jpg" -> "photo-300x300.jpg"; a URL without "." is returned unchanged.
QString smallImageUrl(const QString &url);

} // namespace trevalo
