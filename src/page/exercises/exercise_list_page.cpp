/*
 * Shows the exercise catalogue as a searchable, filterable list and paints its grid and list
 * cards. takeCatalogue() pins a shared snapshot of the global list in exercises_, and filtering,
 * painting and the detail page read that snapshot by index. filterAndSort() keeps the rows that
 * pass the filters in passing_, so whatever replaces the snapshot or the filters must reset it.
 * The filter sheet edits its own copy of the state and feeds changes back through setFilters().
 */
#include "page/exercises/exercise_list_page.h"

#include "widget/kit/language_follower.h"

#include "generated/l10n.h"
#include "page/exercises/exercise_filter_sheet.h"
#include "page/exercises/exercise_page.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace trevalo {

namespace {

QString textOf(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

bool sameOptionalText(const std::optional<QString> &a, const std::optional<QString> &b)
{
    return a.has_value() == b.has_value() && (!a || sameText(*a, *b));
}

// Compares the data pointers of implicitly shared lists, not their strings, which keeps the check
// cheap for long catalogues. Equal lists in separate buffers count as different. Empty lists are
// handled apart, as their pointers say nothing.
bool sameList(const QStringList &a, const QStringList &b)
{
    return a.size() == b.size() && (a.isEmpty() || a.constData() == b.constData());
}

// The same entry: equal numbers and texts that share their data.
bool sameExercise(const Exercise &a, const Exercise &b)
{
    return a.postId == b.postId && sameOptionalText(a.postTitle, b.postTitle) &&
           sameOptionalText(a.postImageUrl, b.postImageUrl) && sameOptionalText(a.description, b.description) &&
           sameOptionalText(a.typeExercise, b.typeExercise) && sameOptionalText(a.mainMuscle, b.mainMuscle) &&
           sameOptionalText(a.level, b.level) && sameOptionalText(a.videoUrl, b.videoUrl) &&
           sameList(a.affectedMuscles(), b.affectedMuscles()) && sameList(a.equipment(), b.equipment());
}

} // namespace

std::shared_ptr<const ExerciseSnapshot> makeExerciseSnapshot(std::vector<Exercise> exercises)
{
    // The fields give each entry's number, picture address and title, in that order; a missing id
    // becomes 0 and missing texts become empty.
    return std::make_shared<const ExerciseSnapshot>(
        std::move(exercises), ExerciseSnapshot::Fields{
                                  [](const Exercise &e) { return int(e.postId.value_or(0)); },
                                  [](const Exercise &e) { return textOf(e.postImageUrl); },
                                  [](const Exercise &e) { return textOf(e.postTitle); },
                              });
}

QColor exerciseLevelEdgeColor(const QString &level)
{
    if (level == QLatin1String("1"))
        return QColor(0x4C, 0xAF, 0x50); // green
    if (level == QLatin1String("2"))
        return QColor(0xFF, 0xEB, 0x3B); // yellow
    // Also the result for a missing or unknown level, not just for "3".
    return QColor(0xF4, 0x43, 0x36); // red
}

ExerciseCardTexts exerciseCardTexts(const Exercise &exercise, const ExerciseFilterChoices &choices)
{
    const QString type = textOf(exercise.typeExercise);
    const QString mainMuscle = textOf(exercise.mainMuscle);
    ExerciseCardTexts texts;
    texts.type = choices.types.labelOr(type, type);
    texts.mainMuscle = choices.mainMuscles.labelOr(mainMuscle, mainMuscle);
    // The test is on the stored key, so it holds in any interface language. Cardio exercises are
    // headed by their type, the others by their main muscle.
    texts.heading = type == QLatin1String("Cardio") ? S::current().exerciseTypeCardio() : texts.mainMuscle;
    QStringList equipment;
    for (const QString &key : exercise.equipment())
        equipment << choices.equipment.labelOr(key, key);
    texts.equipment = equipment.join(QStringLiteral(", "));
    return texts;
}

// --- page ---

ExerciseListPage::ExerciseListPage(bool isMultiSelection, bool isSingleSelection, QWidget *parent)
    : CatalogueListPage(
          Setup{
              [] { return S::current().exercisesSectionLabel(); },
              [] { return S::current().textfieldExerciseSearchLabel(); },
              0.6,
              3.5,
              isMultiSelection,
              isSingleSelection,
          },
          parent),
      choices_(ExerciseFilterChoices::current())
{
    setObjectName(QStringLiteral("exerciseListPage"));
    // Needs choices_, which the initialiser list has filled, and comes before startWaiting() so
    // that the defaults are in place by then.
    loadOnlineFilters(filters_, choices_);
    // The cards name muscles, types and equipment in the interface language.
    whenLanguageChanges(this, [this] {
        // Only labels change here. filters_ holds stored keys, so the selection and the rows in
        // passing_ stay valid.
        choices_ = ExerciseFilterChoices::current();
        refresh();
    });
    startWaiting();
}

bool ExerciseListPage::catalogueDownloading() const
{
    // A list that already has entries does not count as downloading, even while the loading flag
    // is set.
    return globalListExercises.empty() && globalLoadingExercises;
}

namespace {

// The copy of the process-wide list, shared by every opening while the list
// holds the same entries.
std::shared_ptr<const ExerciseSnapshot> currentExercises()
{
    static SnapshotCache<Exercise> copies;
    return copies.get(globalListExercises, sameExercise, makeExerciseSnapshot);
}

} // namespace

void ExerciseListPage::prepareCatalogue()
{
    // The result is dropped on purpose: the call fills the cache, so that a later takeCatalogue()
    // can reuse the copy.
    if (!globalListExercises.empty())
        currentExercises();
}

std::shared_ptr<const CatalogueEntries> ExerciseListPage::takeCatalogue()
{
    exercises_ = currentExercises();
    // The cached rows are indexes into the previous snapshot and could point at other entries, or
    // past the end, in the new one.
    passing_.reset();
    return exercises_;
}

// Works in two stages so that a new search text does not repeat the filtering and sorting:
// passing_ is computed with an empty search, then thinned by the matches. With passing_ at 4, 0, 2
// and matches for entries 0 and 4, the result is 4, 0, still in sort order.
std::vector<int> ExerciseListPage::filterAndSort() const
{
    if (!exercises_)
        return {};
    if (!passing_)
        passing_ = filteredExerciseRows(exercises_->entries(), QString(), filters_);
    const QString &key = searchKey();
    if (key.isEmpty())
        return *passing_;
    const std::vector<char> matching = exercises_->matchAll(key);
    std::vector<int> shown;
    shown.reserve(passing_->size());
    for (const int index : *passing_) {
        if (matching[std::size_t(index)])
            shown.push_back(index);
    }
    return shown;
}

void ExerciseListPage::setFilters(const ExerciseFilterState &state)
{
    // The comparison heeds the order of keys, so the same selection in another order still goes
    // through a recomputation, with the same rows as result.
    if (state == filters_)
        return;
    filters_ = state;
    passing_.reset();
    refresh();
}

std::vector<Exercise> ExerciseListPage::filteredExercises() const
{
    return exercises_ ? exercises_->pick(shownRows()) : std::vector<Exercise>();
}

void ExerciseListPage::openFilters()
{
    if (sheet_)
        return;
    // The sheet gets copies, so edits reach this page just through the connection below, one
    // change at a time and before OK is pressed. Without a window there is no sheet, and a later
    // call can try again.
    sheet_ = ExerciseFilterSheet::open(this, filters_, choices_);
    if (!sheet_)
        return;
    connect(sheet_, &ExerciseFilterSheet::stateChanged, this, &ExerciseListPage::setFilters);
}

QWidget *ExerciseListPage::detailPage(const std::vector<int> &shownRows, int row)
{
    if (!exercises_)
        return nullptr;
    // The page receives the exercises in shown order, so row is a position in shownRows and not a
    // catalogue index. It is created without a parent; the caller has to take it over.
    return new ExercisePage(exercises_->pick(shownRows), row);
}

// --- cards ---

namespace {

constexpr int kPadding = 6;
constexpr qreal kEdge = 3;
// The kit's card corners.
constexpr qreal kCardRadius = 12;

QFont cardFont(const QFont &base, int pixels, bool bold)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// A strip of the card in the level colour, inside its rounded outline.
void levelEdge(QPainter &p, const QRectF &card, const QRectF &strip, const QString &level)
{
    p.save();
    QPainterPath outline;
    outline.addRoundedRect(card, kCardRadius, kCardRadius);
    // Without the clip the square strip would stick out at the rounded corners. Intersecting keeps
    // a clip the painter already has, and restore() brings that one back.
    p.setClipPath(outline, Qt::IntersectClip);
    p.fillRect(strip, exerciseLevelEdgeColor(level));
    p.restore();
}

// "Label:" on the left, the value on the right; both on one line.
void labelledRow(QPainter &p, const QRectF &box, const QString &label, const QString &value)
{
    const QString caption = label + QLatin1Char(':');
    // The label takes its own width but at most half the box, so a long one cannot squeeze out the
    // value. In a box 200 wide, a label of 63.2 gets 65 and the value the remaining 129 after the
    // gap of 6.
    const qreal captionWidth =
        std::min<qreal>(std::ceil(QFontMetricsF(p.font()).horizontalAdvance(caption)) + 1, box.width() / 2);
    cardpaint::line(p, QRectF(box.left(), box.top(), captionWidth, box.height()), caption);
    cardpaint::line(p, box.adjusted(captionWidth + 6, 0, 0, 0), value, Qt::AlignRight | Qt::AlignVCenter);
}

} // namespace

void ExerciseListPage::paintGridCard(const CardPaint &card) const
{
    QPainter &p = *card.painter;
    const Exercise &exercise = exercises_->at(card.entry);
    levelEdge(p, card.box, QRectF(card.box.left(), card.box.top(), card.box.width(), kEdge), textOf(exercise.level));
    const ExerciseCardTexts texts = exerciseCardTexts(exercise, choices_);
    const QRectF box = card.box.adjusted(kPadding, kPadding + kEdge, -kPadding, -kPadding);

    p.setFont(cardFont(font(), 11, true));
    const qreal headingHeight = p.fontMetrics().height();
    cardpaint::line(p, QRectF(box.left(), box.top(), box.width(), headingHeight), texts.heading, Qt::AlignCenter);

    p.setFont(cardFont(font(), 11, false));
    const qreal titleHeight = p.fontMetrics().lineSpacing() * 3;
    const QRectF titleBox(box.left(), box.bottom() - titleHeight, box.width(), titleHeight);
    const qreal pictureTop = box.top() + headingHeight + 4;
    // The picture takes what heading and title leave. On a card 150 high with text lines of 14,
    // the inner box runs from 9 to 144, the title starts at 102 and the picture fills 27 to 98.
    // The max() stops a low card from giving a negative height.
    const QRectF picture(box.left(), pictureTop, box.width(), std::max<qreal>(0, titleBox.top() - 4 - pictureTop));
    cardpaint::picture(p, picture, card.picture, 10);
    cardpaint::lines(p, titleBox, textOf(exercise.postTitle), 3, Qt::AlignHCenter | Qt::AlignTop);
}

void ExerciseListPage::paintListCard(const CardPaint &card) const
{
    QPainter &p = *card.painter;
    const Exercise &exercise = exercises_->at(card.entry);
    levelEdge(p, card.box, QRectF(card.box.left(), card.box.top(), kEdge, card.box.height()), textOf(exercise.level));
    const ExerciseCardTexts texts = exerciseCardTexts(exercise, choices_);
    const QRectF box = card.box.adjusted(kPadding + kEdge, kPadding, -kPadding, -kPadding);
    // The picture is a square as high as the inner box, and the text column is cut into four equal
    // rows. A card 80 high gives a picture of 68 and rows of 17.
    const qreal side = box.height();
    cardpaint::picture(p, QRectF(box.left(), box.top(), side, side), card.picture, 8);

    const QRectF text = box.adjusted(side + 8, 0, 0, 0);
    const qreal quarter = text.height() / 4;
    auto rowBox = [&](int i) { return QRectF(text.left(), text.top() + quarter * i, text.width(), quarter); };
    p.setFont(cardFont(font(), 12, true));
    cardpaint::line(p, rowBox(0), textOf(exercise.postTitle));
    // Must be set before the labelled rows, because labelledRow() measures its label with the
    // painter's current font.
    p.setFont(cardFont(font(), 11, false));
    const S &s = S::current();
    labelledRow(p, rowBox(1), s.exerciseTypeLabel(), texts.type);
    labelledRow(p, rowBox(2), s.exerciseMainMuscleLabel(), texts.mainMuscle);
    labelledRow(p, rowBox(3), s.userEquipment(), texts.equipment);
}

} // namespace trevalo
