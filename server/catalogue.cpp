/*
 * Turns the exercise list and the food table into two JSON documents, kept as ready-made bytes.
 * load() reads and checks both sources, builds one entry per item with a bare picture file name,
 * gathers titles and descriptions, and ends in render(). render() writes the bytes from those
 * entries and the picture base, so setPictureBase() may come before or after load(). A malformed
 * row or a repeated id throws and ends the load. picture() uses none of this state and reads an
 * image from the compiled-in resources.
 */
#include "catalogue.h"

#include "source_file.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace trevalo::server {

namespace {

using Json = nlohmann::ordered_json;

// Lines of a tab-separated seed file without comments and blank lines.
QList<QStringList> tableRows(const QString &path)
{
    QList<QStringList> rows;
    const QString text = QString::fromUtf8(readSourceFile(path));
    for (const QString &line : text.split(u'\n')) {
        // A # marks a comment only as the very first character; with a blank before it the line
        // stays a row.
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        // Empty cells are kept, so a row has one cell more than it has tabs, which the column
        // check in load() relies on.
        rows.append(line.split(u'\t'));
    }
    return rows;
}

std::string str(const QString &s) { return s.toStdString(); }

// Reads numbers in the C locale: 1.5 passes, while 1,5 and an empty cell throw. `what` only names
// the food in the error.
double number(const QString &text, const QString &what)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || value < 0)
        throw std::runtime_error(("bad number in the food table: " + what).toStdString());
    return value;
}

// Pictures by exercise type, else by main muscle, and by food type (the
// Spanish keys of the data).
QString exercisePicture(const QString &type, const QString &mainMuscle)
{
    static const QHash<QString, QString> byType = {
        {QStringLiteral("Cardio"), QStringLiteral("exercise-cardio")},
        {QStringLiteral("Estiramiento"), QStringLiteral("exercise-stretching")},
    };
    static const QHash<QString, QString> byMuscle = {
        {QStringLiteral("Pecho"), QStringLiteral("exercise-chest")},
        {QStringLiteral("Espalda"), QStringLiteral("exercise-back")},
        {QStringLiteral("Pierna"), QStringLiteral("exercise-legs")},
        {QStringLiteral("Hombro"), QStringLiteral("exercise-shoulders")},
        {QStringLiteral("Abdomen"), QStringLiteral("exercise-abs")},
        {QStringLiteral("Bíceps"), QStringLiteral("exercise-biceps")},
        {QStringLiteral("Tríceps"), QStringLiteral("exercise-triceps")},
        {QStringLiteral("Antebrazo"), QStringLiteral("exercise-forearms")},
        {QStringLiteral("Cuello"), QStringLiteral("exercise-neck")},
    };
    // The type wins over the muscle: Cardio with Pierna gives exercise-cardio.png, while a type
    // outside the first table with Pierna gives exercise-legs.png. With neither known the name
    // stays empty, and so does the result.
    const QString name = byType.value(type, byMuscle.value(mainMuscle));
    return name.isEmpty() ? QString() : name + QStringLiteral(".png");
}

QString foodPicture(const QString &type)
{
    static const QHash<QString, QString> byType = {
        {QStringLiteral("Aceites y Grasas"), QStringLiteral("food-oils")},
        {QStringLiteral("Bebidas y Refrescos"), QStringLiteral("food-drinks")},
        {QStringLiteral("Carnes"), QStringLiteral("food-meat")},
        {QStringLiteral("Cereales y Pasta"), QStringLiteral("food-cereals")},
        {QStringLiteral("Frutas"), QStringLiteral("food-fruits")},
        {QStringLiteral("Frutos secos"), QStringLiteral("food-nuts")},
        {QStringLiteral("Legumbres"), QStringLiteral("food-legumes")},
        {QStringLiteral("Lácteos y Derivados"), QStringLiteral("food-dairy")},
        {QStringLiteral("Otros"), QStringLiteral("food-other")},
        {QStringLiteral("Pescados y Mariscos"), QStringLiteral("food-fish")},
        {QStringLiteral("Suplementos"), QStringLiteral("food-supplements")},
        {QStringLiteral("Verduras y Hortalizas"), QStringLiteral("food-vegetables")},
    };
    // Blanks around the type are dropped for this lookup only; load() stores the type as written.
    // An unknown type gets no picture, not the one of Otros.
    const QString name = byType.value(type.trimmed());
    return name.isEmpty() ? QString() : name + QStringLiteral(".png");
}

} // namespace

void Catalogue::setPictureBase(const QString &base)
{
    pictureBase_ = base;
    render();
}

QByteArray Catalogue::picture(const QString &name)
{
    // Lets through lowercase words joined by single hyphens, so food-oils-300x300.png passes and
    // Food-oils.png does not. No slash or second dot can match, which keeps the path built below
    // inside the pictures folder.
    static const QRegularExpression fileName(QStringLiteral("^[a-z]+(-[a-z]+)*(-300x300)?\\.png$"));
    if (!fileName.match(name).hasMatch())
        return {};
    QFile file(QStringLiteral(":/seed/pictures/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Catalogue::render()
{
    // Works on a copy, so the stored entries keep their bare file names and a later base does not
    // pile up on an earlier one. With base "/x", food-nuts.png becomes
    // /x/uploads/catalogue/food-nuts.png.
    const auto withPictures = [this](Json entries) {
        for (Json &entry : entries) {
            const std::string name = entry["featured_image"].get<std::string>();
            entry["featured_image"] =
                name.empty() || pictureBase_.isEmpty()
                    ? std::string()
                    : (pictureBase_ + QStringLiteral("/uploads/catalogue/")).toStdString() + name;
        }
        return QByteArray::fromStdString(entries.dump());
    };
    exercises_ = withPictures(exerciseEntries_);
    foods_ = withPictures(foodEntries_);
}

void Catalogue::load(const QString &folder)
{
    // A catalogue file in the folder replaces the compiled-in one.
    const auto source = [&folder](const char *name) {
        // Chosen for each file by itself: a folder holding just foods.tsv still gets the
        // compiled-in exercises.json. Without the test for an empty folder, the path would point
        // at the file system's root.
        const QString own = folder + u'/' + QLatin1String(name);
        return !folder.isEmpty() && QFile::exists(own) ? own : QStringLiteral(":/seed/") + QLatin1String(name);
    };

    // Exercises: the wire shape, with the fields every entry shares added here.
    Json exercises = readJsonFile(source("exercises.json"));
    // A loop over a JSON object would visit its values, so another shape is turned away first.
    if (!exercises.is_array())
        throw std::runtime_error("exercises.json is not a list");
    Json out = Json::array();
    for (const Json &entry : exercises) {
        const qint64 id = entry.at("id").get<qint64>();
        if (exerciseIds_.contains(id))
            throw std::runtime_error("exercise id repeated in exercises.json");
        exerciseIds_.insert(id);
        // Each inner pair starts with a string, so the braces build a JSON object, and
        // ordered_json writes its keys in this order. The muscles and equipment are copied as
        // whatever JSON they hold.
        out.push_back(Json{
            {"id", id},
            {"title", entry.at("title").get<std::string>()},
            {"created_date", "2024-01-15T09:00:00"},
            {"modified_date", "2024-01-15T09:00:00"},
            {"author_name", "TreValo"},
            {"author_avatar", ""},
            {"featured_image", str(exercisePicture(QString::fromStdString(entry.at("exercise_type").get<std::string>()),
                                                   QString::fromStdString(entry.at("exercise_main_muscle").get<std::string>())))},
            {"content", entry.at("content").get<std::string>()},
            {"exercise_type", entry.at("exercise_type").get<std::string>()},
            {"exercise_main_muscle", entry.at("exercise_main_muscle").get<std::string>()},
            {"exercise_muscles", entry.at("exercise_muscles")},
            {"exercise_difficulty", entry.at("exercise_difficulty").get<std::string>()},
            {"exercise_equipment", entry.at("exercise_equipment")},
            {"exercise_video", ""},
        });
    }
    exerciseEntries_ = std::move(out);

    // Foods: one row per food, nutrients per 100 g.
    Json foods = Json::array();
    const QList<QStringList> foodRows = tableRows(source("foods.tsv"));
    for (qsizetype i = 1; i < foodRows.size(); ++i) { // row 0 is the header
        const QStringList &c = foodRows[i];
        // Checked before the cells c[0] to c[10] are read by index.
        if (c.size() != 11)
            throw std::runtime_error(("food row with a wrong column count: " + c.join(u'|')).toStdString());
        bool ok = false;
        // A failed conversion yields 0, so `ok` has to be tested before the id is used.
        const qint64 id = c[0].toLongLong(&ok);
        if (!ok || foodIds_.contains(id))
            throw std::runtime_error(("bad or repeated food id: " + c[0]).toStdString());
        foodIds_.insert(id);
        // Calories and the portion are rounded to whole numbers by adding 0.5 and cutting off the
        // fraction: 52.4 gives 52 and 52.5 gives 53. That is right only because number() rejects
        // negatives. The other nutrients keep their decimals.
        foods.push_back(Json{
            {"id", id},
            {"title", str(c[1])},
            {"content", str(c[10].trimmed())},
            {"featured_image", str(foodPicture(c[2]))},
            {"alimento_tipo_de_alimento", str(c[2])},
            {"alimento_marca", ""},
            {"alimento_calorias", qint64(number(c[3], c[1]) + 0.5)},
            {"alimento_grasas_totales", number(c[4], c[1])},
            {"alimento_grasas_saturadas", number(c[5], c[1])},
            {"alimento_proteinas", number(c[6], c[1])},
            {"alimento_hidratos_de_carbono", number(c[7], c[1])},
            {"alimento_azucares", number(c[8], c[1])},
            {"alimento_racion", qint64(number(c[9], c[1]) + 0.5)},
        });
    }
    foodEntries_ = std::move(foods);
    texts_.clear();
    // Pointers, because a braced list of the two documents themselves would copy them. A text
    // shared by several entries is held once in the set.
    for (const Json *entries : {&exerciseEntries_, &foodEntries_}) {
        for (const Json &entry : *entries) {
            texts_.insert(QString::fromStdString(entry["title"].get<std::string>()));
            texts_.insert(QString::fromStdString(entry["content"].get<std::string>()));
        }
    }
    // Has to come last: the served bytes change only here, from both finished lists.
    render();
}

} // namespace trevalo::server
