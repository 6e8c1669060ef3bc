#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace trevalo::server {

// The exercise and food catalogues, read from the compiled-in seed files. They never change while the server runs.
class Catalogue {
public:
    // An "exercises.json" or "foods.tsv" in `folder` (the data folder's
    // "catalogue") replaces the compiled-in one. Throws std::runtime_error
    // when a file is missing or malformed.
    void load(const QString &folder = {});

    // Entries point at the picture of their group (main muscle or type of an
    // exercise, type of a food) under base + "/uploads/catalogue/"; with no
    // base they have none.
    void setPictureBase(const QString &base);
    // A catalogue picture by file name ("NAME.png" or its small
    // "NAME-300x300.png"); empty when there is none.
    static QByteArray picture(const QString &name);

    const QByteArray &exercisesJson() const { return exercises_; }
    const QByteArray &foodsJson() const { return foods_; }
    int exerciseCount() const { return int(exerciseIds_.size()); }
    int foodCount() const { return int(foodIds_.size()); }
    bool hasExercise(qint64 id) const { return exerciseIds_.contains(id); }
    bool hasFood(qint64 id) const { return foodIds_.contains(id); }
    // A title or description of an entry, as served.
    bool hasText(const QString &text) const { return texts_.contains(text); }
    // Every title and description served.
    QStringList texts() const { return texts_.values(); }

private:
    void render();

    nlohmann::ordered_json exerciseEntries_; // "featured_image" holds a picture's file name
    nlohmann::ordered_json foodEntries_;
    QString pictureBase_;
    QByteArray exercises_;
    QByteArray foods_;
    QSet<qint64> exerciseIds_;
    QSet<qint64> foodIds_;
    QSet<QString> texts_;
};

} // namespace trevalo::server
