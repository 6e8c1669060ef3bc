// The pages of one training day and of one diet meal.
#include "controller/pdf/pdf_controller.h"

#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "controller/nutrition.h"
#include "generated/l10n.h"

#include <array>
#include <cmath>
#include <utility>

namespace trevalo {

namespace {

using pdf::BlockPtr;

// The picture cell is a square of 100 points; with 4 points of padding on each side, 92 by 92
// remain for the picture itself.
constexpr double kPictureCell = 100;
constexpr double kCellPadding = 4;

// The width includes the padding: a cell of 150 gives its content 142 to fill. A given width also
// counts as fixed in a row, so it is kept free while the items before it are laid out.
BlockPtr cell(BlockPtr content, double width)
{
    return pdf::box(std::move(content), {.width = width, .padding = kCellPadding});
}

BlockPtr headLabel(const QString &label)
{
    return pdf::text(label, {.size = 14, .bold = true});
}

// The head row of a table: bordered cells centred vertically, dividers between.
BlockPtr headRow(const QString &picture, const QString &data, double dataWidth, const QString &info, double infoWidth)
{
    // Both tables come to 542 points across: 100 + 1 + 150 + 1 + 290 for exercises and 100 + 1 +
    // 200 + 1 + 240 for foods. The widths must match those given to tableRow, or the dividers of
    // head and rows no longer line up.
    return pdf::box(pdf::row({cell(headLabel(picture), kPictureCell), pdf::divider(1), cell(headLabel(data), dataWidth),
                              pdf::divider(1), cell(headLabel(info), infoWidth)},
                             {.cross = pdf::Align::Center}),
                    {.border = true});
}

// A table's head row and its first row, kept on one page.
BlockPtr headWithFirstRow(BlockPtr head, BlockPtr first)
{
    // The wrapping box is what holds the two together. The page flow splits a column between its
    // children, but moves a box that does not fit to the next page whole.
    return pdf::box(pdf::column({std::move(head), std::move(first)}), {});
}

// A table row: the picture cropped into its square, dividers between the cells.
BlockPtr tableRow(const QByteArray &picture, BlockPtr data, double dataWidth, BlockPtr info, double infoWidth)
{
    const double inside = kPictureCell - 2 * kCellPadding;
    // The cell has a fixed height as well as a width, so a row without a usable picture is still
    // at least 100 points high and its texts start at the same place as in the other rows.
    BlockPtr pictureCell = pdf::box(pdf::image(picture, inside, inside, pdf::Fit::Cover),
                                    {.width = kPictureCell, .height = kPictureCell, .padding = kCellPadding,
                                     .align = pdf::Align::Center});
    return pdf::box(pdf::row({std::move(pictureCell), pdf::divider(1), cell(std::move(data), dataWidth),
                              pdf::divider(1), cell(std::move(info), infoWidth)},
                             {.cross = pdf::Align::Center}),
                    {.border = true});
}

// What one exercise row shows, copied out of the catalogue before any wait.
struct ExerciseLine {
    QString title;
    QString description;
    QString picture;
    QString type;
    QString mainMuscle;
    QString equipment;
    QString repetitions;
};

// Turns the stored keys of type, muscle and equipment into labels and makes every missing optional
// an empty string, so the row builder needs neither the catalogue nor the tables afterwards.
ExerciseLine exerciseLine(const TrainingExercise &entry, const LabelMap &types, const LabelMap &muscles,
                          const LabelMap &equipmentLabels)
{
    // An entry without an exercise id is looked up as id 0.
    const Exercise exercise = getExerciseById(entry.trainingExerciseId.value_or(0));
    const QString type = exercise.typeExercise.value_or(QString());
    const QString muscle = exercise.mainMuscle.value_or(QString());
    QStringList equipment;
    for (const QString &key : exercise.equipment())
        equipment << equipmentLabels.labelOr(key, key);
    // A value a table lacks is shown as it is stored.
    return {exercise.postTitle.value_or(QString()),
            exercise.description.value_or(QString()),
            exercise.postImageUrlMini(),
            types.labelOr(type, type),
            muscles.labelOr(muscle, muscle),
            equipment.join(QStringLiteral(", ")),
            entry.trainingExerciseReps.value_or(QString())};
}

// What one food row shows: the catalogue food scaled to its amount.
struct FoodLine {
    QString title;
    QString description;
    QString picture;
    QString amount;
    // Energy is kept in whole kilocalories, the unit kilojoulesOf takes; the nutrients below are
    // fractional grams.
    qint64 kilocalories = 0;
    double proteins = 0;
    double carbohydrates = 0;
    double sugars = 0;
    double totalFats = 0;
    double saturatedFats = 0;
};

// The scaling is left to getFoodByIdCalculated, which receives the amount as the stored text; the
// same text is shown in the row. A missing food id is looked up as 0 and a missing amount is
// passed as an empty string.
FoodLine foodLine(const DietFood &entry)
{
    const QString amount = entry.foodAmount.value_or(QString());
    const Food food = getFoodByIdCalculated(entry.foodId.value_or(0), amount);
    // The values are matched to the fields of FoodLine by position, so a field added or moved
    // there has to be added or moved here too. Four neighbouring fields of type double would be
    // swapped without a compile error.
    return {food.title,
            food.content,
            food.featuredImage,
            amount,
            food.alimentoCalorias,
            food.alimentoProteinas,
            food.alimentoHidratosDeCarbono,
            food.alimentoAzucares,
            food.alimentoGrasasTotales,
            food.alimentoGrasasSaturadas};
}

// The five nutrients, in the order they are shown.
std::array<double, 5> nutrients(const FoodLine &food)
{
    return {food.proteins, food.carbohydrates, food.sugars, food.totalFats, food.saturatedFats};
}

// Entry i names the value at entry i of nutrients(); the builders pair the two arrays by index, so
// both must change together.
std::array<QString, 5> nutrientLabels(const S &s)
{
    return {s.foodInformationProteins(), s.foodInformationCarbohydrates(), s.foodInformationSuggars(),
            s.foodInformationTotalFats(), s.foodInformationSaturedFats()};
}

// A value line: the label at the start edge, the value at the end edge, one line each.
BlockPtr valueLine(const QString &label, const QString &value)
{
    // An end-aligned text takes all the width the label leaves, which puts the value against the
    // far edge. The colon is part of the label's text, so it stays on its side in either
    // direction.
    return pdf::row({pdf::text(label + u':', {.singleLine = true}), pdf::spacer(),
                     pdf::text(value, {.singleLine = true, .align = pdf::Align::End})});
}

} // namespace

// The product is rounded once, halves away from zero: 100 kcal give 418.4 and so 418, 250 kcal
// give exactly 1046.
qint64 kilojoulesOf(qint64 kilocalories)
{
    return qint64(std::llround(double(kilocalories) * 4.184));
}

// QString::number ignores the locale, hence the point in every language. A tiny negative such as
// -0.001 is formatted as "-0.00", so its sign is dropped after formatting, when the rounding is
// already done.
QString gramsText(double grams)
{
    QString out = QString::number(grams, 'f', 2);
    if (out == QStringLiteral("-0.00"))
        out = QStringLiteral("0.00");
    return out;
}

// The day is taken by value because the coroutine is suspended at each picture, when the caller's
// object may be gone. The result is one column that holds the title and the table, so the page
// flow can break between any two rows after the first.
QCoro::Task<std::vector<BlockPtr>> buildContentTrainingDay(TrainingDay day, int number)
{
    // Needed before the first block: a block records its direction, and a text is shaped, at the
    // moment it is made.
    usePdfTextLanguage();
    const S &s = S::current();
    // Values are set apart from the text around them, so that each keeps its own order in a right-to-left
    // document (a scheme "10-8-6" after Arabic letters would otherwise read from the right).
    const QString dayTitle = s.textfieldTrainingDayLabel() + u' ' + isolated(QString::number(number)) +
        QStringLiteral(": ") + isolated(day.trainingDayName.value_or(QString())) + QStringLiteral(" (") +
        isolated(QString::number(day.trainingDayExercises.size())) + u' ' + s.exercisesSectionLabel() + u')';
    // The labels are copied out here because the rows are built after waits; all rows of the day
    // then show the same wording, whatever becomes of the current strings meanwhile.
    const QString typeLabel = s.exerciseTypeLabel();
    const QString muscleLabel = s.exerciseMainMuscleLabel();
    const QString equipmentLabel = s.textEquipment();
    const QString repsLabel = s.textfieldTrainingRepsLabel();

    // Copies: the catalogue may be replaced while a picture loads.
    std::vector<ExerciseLine> lines;
    {
        // The label tables are needed just while the lines are filled. Each line owns its resolved
        // strings, so the tables can go before the first wait.
        const LabelMap types = mapGlobalExerciseType();
        const LabelMap muscles = mapGlobalExerciseMainMuscles();
        const LabelMap equipment = mapGlobalExerciseEquipment();
        for (const TrainingExercise &entry : day.trainingDayExercises)
            lines.push_back(exerciseLine(entry, types, muscles, equipment));
    }

    std::vector<BlockPtr> items{
        pdf::text(dayTitle, {.size = 16, .bold = true}),
        pdf::space(20),
    };
    // The head waits in this variable until the first row takes it. A day without exercises gets
    // the head alone, so the table is still visible as an empty one.
    BlockPtr head = headRow(s.pdfImageLabel(), s.pdfDataExerciseLabel(), 150, s.pdfInfoExerciseLabel(), 290);
    if (lines.empty())
        items.push_back(std::move(head));
    for (const ExerciseLine &line : lines) {
        // Pictures are fetched one after the other, each before its row is made, so the rows keep
        // the order of the exercises.
        QCoro::Task<QByteArray> fetching = getImageBytesFromUrl(line.picture);
        const QByteArray picture = co_await std::move(fetching);
        // The label stays in the line's own direction and the value is isolated, for the reason
        // given at the title.
        auto dot = [](const QString &label, const QString &value) {
            return pdf::text(QStringLiteral("·") + label + QStringLiteral(": ") + isolated(value));
        };
        BlockPtr data = pdf::column({
            pdf::text(line.title, {.size = 14, .bold = true}),
            pdf::space(5),
            dot(typeLabel, line.type),
            dot(muscleLabel, line.mainMuscle),
            dot(equipmentLabel, line.equipment),
            dot(repsLabel, line.repetitions),
        });
        BlockPtr row = tableRow(picture, std::move(data), 150, pdf::text(line.description, {.justify = true}), 290);
        // The exchange hands the head to the first row and leaves null behind, so the condition is
        // false for the later rows and they go in alone.
        items.push_back(head ? headWithFirstRow(std::exchange(head, nullptr), std::move(row)) : std::move(row));
    }
    std::vector<BlockPtr> blocks{pdf::column(std::move(items))};
    co_return blocks;
}

// Returns a flat list instead of one column: the title, then for each option its sums, its table
// rows and a space. The document places these blocks one by one, so a page can end between any of
// them.
QCoro::Task<std::vector<BlockPtr>> buildContentDiet(DietMeal meal, int number)
{
    usePdfTextLanguage();
    const S &s = S::current();
    const QString mealTitle = s.dietMealLabel() + u' ' + isolated(QString::number(number)) + QStringLiteral(": ") +
        isolated(meal.mealName.value_or(QString()));
    const QString grams = s.foodSufixGr();
    const QString caloriesLabel = s.foodInformationCalories();
    const QString menuLabel = s.dietMealOptionsMenuLabel();
    const QString imageLabel = s.pdfImageLabel();
    const QString dataLabel = s.pdfDataFoodLabel();
    const QString infoLabel = s.pdfInfoFoodLabel();

    // Every value up front: the catalogue may be replaced while a picture loads.
    std::vector<std::vector<FoodLine>> options;
    // Options and foods keep their order, and an option without foods stays in the list as an
    // empty vector so that the numbering below still matches the meal.
    for (const DietMealOption &option : meal.mealOptions) {
        std::vector<FoodLine> foods;
        for (const DietFood &entry : option.mealFoods())
            foods.push_back(foodLine(entry));
        options.push_back(std::move(foods));
    }
    const std::array<QString, 5> labels = nutrientLabels(s);
    const QString kj = s.foodSufixKj();
    const QString kcal = s.foodSufixKcal();
    // Amounts with their units, each set apart from the text around it.
    auto energy = [kj, kcal](qint64 kilocalories) {
        // For 250 kcal this gives 1046 with the kilojoule unit, a slash, and 250 with the
        // kilocalorie unit. Number and unit are isolated together so that they cannot be parted in
        // a right-to-left line.
        return isolated(QString::number(kilojoulesOf(kilocalories)) + u' ' + kj) + QStringLiteral(" / ") +
            isolated(QString::number(kilocalories) + u' ' + kcal);
    };
    auto weight = [grams](const QString &amount) { return isolated(amount + u' ' + grams); };

    std::vector<BlockPtr> blocks{pdf::text(mealTitle, {.size = 16, .bold = true}), pdf::space(10)};
    for (std::size_t o = 0; o < options.size(); ++o) {
        const std::vector<FoodLine> &foods = options[o];
        // The option's energy sums the foods' rounded kilocalories.
        FoodLine sum;
        // Kilojoules come from this sum, not from the rows' rounded kilojoules: three foods of 1
        // kcal show 4 each, but the option shows 13, since 3 times 4.184 is 12.552.
        for (const FoodLine &food : foods) {
            sum.kilocalories += food.kilocalories;
            sum.proteins += food.proteins;
            sum.carbohydrates += food.carbohydrates;
            sum.sugars += food.sugars;
            sum.totalFats += food.totalFats;
            sum.saturatedFats += food.saturatedFats;
        }
        std::vector<BlockPtr> sums{pdf::text(menuLabel + u' ' + isolated(QString::number(o + 1)) +
                                                 QStringLiteral(" (") + energy(sum.kilocalories) + u')',
                                             {.size = 14, .bold = true})};
        // Going through nutrients() gives the sums the same order and labels as the rows of the
        // foods below.
        const std::array<double, 5> totals = nutrients(sum);
        for (std::size_t i = 0; i < totals.size(); ++i)
            sums.push_back(pdf::text(labels[i] + QStringLiteral(": ") + weight(gramsText(totals[i]))));
        sums.push_back(pdf::space(10));
        blocks.push_back(pdf::column(std::move(sums)));
        // Each option has a table of its own and so a fresh head, which again joins the first row
        // or stands alone when there are no foods.
        BlockPtr head = headRow(imageLabel, dataLabel, 200, infoLabel, 240);
        if (foods.empty())
            blocks.push_back(std::move(head));

        for (const FoodLine &food : foods) {
            QCoro::Task<QByteArray> fetching = getImageBytesFromUrl(food.picture);
            const QByteArray picture = co_await std::move(fetching);
            BlockPtr data = pdf::column({
                pdf::text(food.title, {.size = 14, .bold = true}),
                pdf::text(weight(food.amount)),
                pdf::space(10),
                pdf::text(food.description, {.justify = true}),
            });
            std::vector<BlockPtr> lines{valueLine(caloriesLabel, energy(food.kilocalories))};
            const std::array<double, 5> values = nutrients(food);
            for (std::size_t i = 0; i < values.size(); ++i)
                lines.push_back(valueLine(labels[i], weight(gramsText(values[i]))));
            BlockPtr row = tableRow(picture, std::move(data), 200, pdf::column(std::move(lines)), 240);
            // As in the training table, the first row takes the head and leaves null for the rest.
            blocks.push_back(head ? headWithFirstRow(std::exchange(head, nullptr), std::move(row)) : std::move(row));
        }
        blocks.push_back(pdf::space(10));
    }
    blocks.push_back(pdf::space(10));
    co_return blocks;
}

} // namespace trevalo
