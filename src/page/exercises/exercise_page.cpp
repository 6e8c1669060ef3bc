/*
 * Builds the detail page of an exercise and the pager that turns through a list of them. The pager
 * asks makeView for a page by index; the new view reads its exercise while it is constructed and
 * turns the stored keys into labels and pictures. Those labels stay fixed afterwards, so a
 * language change has the pages remade. Whether the information is shown is kept by the page: a
 * view reports a press, and the page sets the new state on the existing views and hands it to
 * later ones. Tiles and badges measure and paint with the same fonts and widths, which must change
 * together.
 */
#include "page/exercises/exercise_page.h"

#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "page/exercises/lifted_weights_row.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/accessible_roles.h"
#include "widget/kit/display_support.h"
#include "widget/kit/elided_label.h"
#include "widget/kit/flow_layout.h"
#include "widget/kit/pager.h"
#include "widget/kit/picture_info_card.h"
#include "widget/kit/language_follower.h"

#include <QBoxLayout>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace trevalo {

namespace {

constexpr int kTileGap = 8;
// The label is 10 narrower than the 80 wide picture, which leaves 5 free on either side.
// kLabelHeight is reserved even for one short line; more lines make the tile taller.
constexpr int kLabelWidth = 70;
constexpr int kLabelHeight = 20;
constexpr int kLabelLines = 3;

// Lets a missing field go on as an empty string, so callers need no case of their own: an absent
// level takes the colour of the last branch, an absent type counts as one that logs weights.
QString orEmpty(const std::optional<QString> &text)
{
    return text.value_or(QString());
}

// Whether a word broken between these two letters marks the break with a
// hyphen, as the scripts that write one do.
bool takesHyphen(QChar before, QChar after)
{
    if (!before.isLetter() || !after.isLetter())
        return false;
    // The script of the letter before the break decides alone; a script not listed, such as Han or
    // Arabic, is broken without a mark.
    switch (before.script()) {
    case QChar::Script_Latin:
    case QChar::Script_Cyrillic:
    case QChar::Script_Greek:
        return true;
    default:
        return false;
    }
}

// The text in lines of the width, broken where the language breaks lines;
// a word wider than a line is broken inside, and the last line allowed is
// cut with an ellipsis when the rest does not fit.
QStringList wrappedTileLabel(const QString &text, const QFont &font, qreal width, int maxLines)
{
    const QFontMetricsF metrics(font);
    QStringList lines;
    // Leaves single spaces between words and none at the ends, so the rest starts with a visible
    // character and a blank text gives no lines.
    QString rest = text.simplified();
    while (!rest.isEmpty()) {
        // The last line allowed takes the whole rest; elidedText returns it unchanged when it
        // fits. With three lines allowed, at most two are broken off below.
        if (int(lines.size()) == maxLines - 1) {
            lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        // Lays out a single line of what is left; its length tells how far word breaking gets
        // within the width. The width has to be set before the length is read.
        QTextLayout layout(rest, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine first = layout.createLine();
        first.setLineWidth(width);
        int length = first.textLength();
        // WordWrap does not break inside a word, so a line still wider than the width holds a word
        // that does not fit by itself.
        const bool tooWide = first.naturalTextWidth() > width;
        layout.endLayout();
        QString head = rest.left(length);
        if (tooWide) {
            // The longest run of whole characters that fits with its hyphen
            // and leaves a few characters of the word for the next line; at
            // least one character, so that the text moves on.
            const int wordEnd = int(head.trimmed().size());
            // Places inside the word where a cut keeps a letter together with its combining marks.
            // The end of the word is left out, and toNextBoundary gives -1 at the end of the text,
            // which also ends the loop.
            QList<int> boundaries;
            QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, rest);
            for (int at = int(characters.toNextBoundary()); at > 0 && at < wordEnd;
                 at = int(characters.toNextBoundary()))
                boundaries.append(at);
            constexpr int kKeptOver = 3;
            // The index where the search stops. A word of 10 characters has 9 inner boundaries, so
            // last is 7 and the furthest cut tried is boundaries[6], after 7 characters, leaving 3
            // for the next line.
            const qsizetype last = std::max<qsizetype>(0, boundaries.size() - kKeptOver + 1);
            // The start value is used unmeasured, so a very narrow width still takes one character
            // and the loop over the text ends. A word of one character has no inner boundary and
            // goes whole.
            int cut = boundaries.isEmpty() ? wordEnd : boundaries.first();
            QString piece = rest.left(cut);
            for (qsizetype i = 1; i < last; ++i) {
                const int at = boundaries[i];
                QString candidate = rest.left(at);
                // The hyphen is measured with the piece, as it takes up room on the same line. The
                // first candidate that is too wide ends the search and the cut before it stands.
                if (takesHyphen(rest.at(at - 1), rest.at(at)))
                    candidate.append(u'-');
                if (metrics.horizontalAdvance(candidate) > width)
                    break;
                cut = at;
                piece = candidate;
            }
            // The first cut was chosen without a hyphen, so it gets one here if there is room.
            // With no boundaries value(0) is 0 and differs from cut, which keeps rest.at(cut) from
            // reading past the end of the text.
            if (cut == boundaries.value(0) && takesHyphen(rest.at(cut - 1), rest.at(cut)) &&
                metrics.horizontalAdvance(piece + u'-') <= width)
                piece.append(u'-');
            // The piece may end in a hyphen that is not in the text, so the number of characters
            // to skip comes from the cut and not from the piece's size.
            length = cut;
            head = piece;
        }
        lines.append(head.trimmed());
        rest = rest.mid(length).trimmed();
    }
    return lines;
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text keeps a "<" in a translation from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty(style::kRole, QStringLiteral("titleMedium"));
    return label;
}

// The level's square, or its badge with the heading and the label.
class LevelMarker : public QWidget {
public:
    LevelMarker(QString level, bool badge, QWidget *parent) : QWidget(parent), level_(std::move(level)), badge_(badge)
    {
        setObjectName(badge ? QStringLiteral("levelBadge") : QStringLiteral("levelMarker"));
        // Clicks pass through to the picture card the marker lies on.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // A level the table lacks is shown as stored. The label is read once, here, so a new
        // language needs a new marker.
        label_ = mapGlobalExerciseLevel().labelOr(level_, level_);
        // The square says by its colour what the badge says in words.
        readAsLabel(this);
        setAccessibleName(S::current().exerciseLevelLabel() + QStringLiteral(": ") + label_);
    }

    const QString &label() const { return label_; }
    QColor color() const { return exerciseLevelColor(level_); }

    QSize sizeHint() const override
    {
        if (!badge_)
            return {18, 18};
        const QSize a = QFontMetrics(headingFont()).size(Qt::TextSingleLine, headingText());
        const QSize b = QFontMetrics(labelFont()).size(Qt::TextSingleLine, label_);
        // Mirrors the insets of paintEvent: 6 across for the box and 20 for the text inside it;
        // down, 6 for the box, 12 for the text and 2 between the lines. Text heights of 12 and 18
        // give 50: the box is 44, its inside 32, and 32 - 12 - 2 leaves the label its 18.
        return {std::max(a.width(), b.width()) + 20 + 6, a.height() + b.height() + 14 + 6};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (!badge_) {
            p.setPen(Qt::NoPen);
            p.setBrush(color());
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
            return;
        }
        // A light shadow under the badge.
        const QRectF box = QRectF(rect()).adjusted(2, 2, -4, -4);
        p.setPen(Qt::NoPen);
        // The shadow is the same box moved by 2; the box stops 4 short of the right and bottom
        // edges, so the shadow stays inside the widget.
        p.setBrush(QColor(0, 0, 0, 40));
        p.drawRoundedRect(box.translated(2, 2), 8, 8);
        p.setBrush(color());
        p.drawRoundedRect(box, 8, 8);
        p.setPen(QColor(0, 0, 0, 220));
        const QRectF inner = box.adjusted(10, 6, -10, -6);
        const int top = QFontMetrics(headingFont()).height();
        p.setFont(headingFont());
        p.drawText(QRectF(inner.left(), inner.top(), inner.width(), top), Qt::AlignLeft | Qt::AlignVCenter,
                   headingText());
        p.setFont(labelFont());
        // The label starts 2 below the heading line; sizeHint counts this gap in its 14.
        p.drawText(QRectF(inner.left(), inner.top() + top + 2, inner.width(), inner.height() - top - 2),
                   Qt::AlignLeft | Qt::AlignVCenter, label_);
    }

private:
    QString headingText() const { return S::current().exerciseLevelLabel().toUpper(); }
    // Used for both sizeHint and paintEvent, so a change of size or letter spacing here moves the
    // measured and the drawn text together.
    QFont headingFont() const
    {
        QFont f = font();
        f.setPixelSize(10);
        f.setWeight(QFont::Black);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        return f;
    }
    QFont labelFont() const
    {
        QFont f = font();
        f.setPixelSize(15);
        f.setBold(true);
        return f;
    }

    QString level_;
    bool badge_;
    QString label_;
};

// The section's column: no margins, its heading on top.
QVBoxLayout *headedColumn(QWidget *section, const QString &title)
{
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(heading(title, section));
    return column;
}

QWidget *typeSection(const Exercise &exercise, QWidget *parent)
{
    auto *section = new QWidget(parent);
    QVBoxLayout *column = headedColumn(section, S::current().exerciseTypeLabel());
    auto *row = new QHBoxLayout;
    row->setSpacing(kTileGap);
    // The stored keys choose the pictures, while the maps turn them into labels. An unknown type
    // falls back to its key, an unknown main muscle to a dash.
    const QString type = orEmpty(exercise.typeExercise);
    const QString main = orEmpty(exercise.mainMuscle);
    auto *typeTile = new ExerciseTile(ExerciseTile::Kind::Muscle, type,
                                      mapGlobalExerciseType().labelOr(type, type), false, section);
    typeTile->setObjectName(QStringLiteral("typeTile"));
    // Passed as principal, which gives this tile its caption over the picture and a longer
    // accessible name.
    auto *mainTile = new ExerciseTile(ExerciseTile::Kind::Muscle, main,
                                      mapGlobalExerciseMainMuscles().labelOr(main, QStringLiteral("-")), true,
                                      section);
    mainTile->setObjectName(QStringLiteral("mainMuscleTile"));
    row->addWidget(typeTile);
    row->addWidget(mainTile);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    return section;
}

QWidget *equipmentSection(const Exercise &exercise, QWidget *parent)
{
    auto *section = new QWidget(parent);
    section->setObjectName(QStringLiteral("equipmentSection"));
    QVBoxLayout *column = headedColumn(section, S::current().exerciseEquipmentLabel());
    auto *tiles = new QWidget(section);
    tiles->setObjectName(QStringLiteral("equipmentTiles"));
    // The tiles wrap into more lines as the width shrinks, so the height of this section depends
    // on its width; SidewaysRow passes that on to the page.
    auto *flow = new FlowLayout(tiles, kTileGap, kTileGap, FlowLayout::Lines::Leading);
    const LabelMap labels = mapGlobalExerciseEquipment();
    for (const QString &key : exercise.equipment()) {
        auto *tile = new ExerciseTile(ExerciseTile::Kind::Equipment, key, labels.labelOr(key, key), false, tiles);
        tile->setObjectName(QStringLiteral("equipmentTile"));
        flow->addWidget(tile);
    }
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    tiles->setSizePolicy(policy);
    column->addWidget(tiles);
    column->addStretch(1);
    // Keeps room for one tile across, so a narrow page makes the row scroll sideways instead of
    // squeezing the equipment away.
    section->setMinimumWidth(ExerciseTile::kPicture);
    return section;
}

// A row that keeps its content at least as wide as the content allows and
// scrolls sideways when the page is narrower; as high as the content is at
// the width it gets, with room for the scroll bar while it shows.
class SidewaysRow : public QScrollArea {
public:
    SidewaysRow(QWidget *content, QWidget *parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setWidget(content);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    // Measures the content at the width it really gets. On a page 200 wide with content that needs
    // 272, the height is taken at 272 and the scroll bar's height is added; at 300 the content is
    // measured at 300 and no bar is counted.
    int heightForWidth(int width) const override
    {
        const QWidget *content = widget();
        const int inner = std::max(width, content->minimumSizeHint().width());
        int height = content->hasHeightForWidth() ? content->heightForWidth(inner) : content->sizeHint().height();
        if (inner > width)
            height += horizontalScrollBar()->sizeHint().height();
        return height;
    }
    QSize sizeHint() const override
    {
        const int width = widget()->sizeHint().width();
        return {width, heightForWidth(width)};
    }
    // A minimum width of 0 lets the page become narrower than the content, which is what makes
    // scrolling possible. Before the first layout the width may be 0, so at least 1 is used.
    QSize minimumSizeHint() const override { return {0, heightForWidth(std::max(width(), 1))}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // The base class fits the content first. The layout is then asked again only while the
        // height differs from the one needed, so the exchange ends once they agree.
        QScrollArea::resizeEvent(event);
        // The height follows the width.
        if (height() != heightForWidth(width()))
            updateGeometry();
    }
};

QWidget *typeAndEquipmentRow(const Exercise &exercise, QWidget *parent)
{
    // Made without a parent because the scroll area takes ownership of it in setWidget.
    auto *strip = new QWidget;
    strip->setObjectName(QStringLiteral("typeEquipmentStrip"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);
    row->addWidget(typeSection(exercise, strip), 0, Qt::AlignTop);
    // The stretch gives spare width to the equipment, the part that can use it by wrapping less.
    // The tiles alone need 80 + 8 + 80 for type and main muscle, 24 between the sections and 80
    // for one piece of equipment: 272.
    row->addWidget(equipmentSection(exercise, strip), 1);
    auto *scroll = new SidewaysRow(strip, parent);
    scroll->setObjectName(QStringLiteral("typeEquipmentRow"));
    return scroll;
}

// One line of tiles that does not wrap, so unlike SidewaysRow its height does not depend on the
// width and can be fixed once.
QWidget *musclesRow(const Exercise &exercise, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("musclesRow"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kTileGap);
    const LabelMap labels = mapGlobalExerciseMuscles();
    int tileHeight = 0;
    for (const QString &key : involvedMuscleKeys(exercise)) {
        auto *tile = new ExerciseTile(ExerciseTile::Kind::Muscle, key, labels.labelOr(key, key), false, strip);
        tile->setObjectName(QStringLiteral("muscleTile"));
        // Labels of different lengths make tiles of different heights; the tallest sets the height
        // of the row.
        tileHeight = std::max(tileHeight, tile->sizeHint().height());
        row->addWidget(tile, 0, Qt::AlignTop);
    }
    row->addStretch(1);
    scroll->setWidget(strip);
    // Vertical scrolling is off, so the height must hold the tallest tile and the scroll bar
    // together; the bar's room is kept even while it is hidden.
    scroll->setFixedHeight(tileHeight + scroll->horizontalScrollBar()->sizeHint().height() + 4);
    return scroll;
}

QWidget *infoExercise(const Exercise &exercise, QWidget *parent)
{
    auto *info = new QWidget(parent);
    info->setObjectName(QStringLiteral("infoBlock"));
    auto *column = new QVBoxLayout(info);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    column->addWidget(typeAndEquipmentRow(exercise, info));
    column->addWidget(heading(S::current().exerciseAffectedMusclesLabel(), info));
    column->addWidget(musclesRow(exercise, info));
    // Takes up spare height, so the blocks stay together at the top.
    column->addStretch(1);
    return info;
}

} // namespace

// Compares the stored keys, not the translated labels, so the result is the same in each language.
// A missing type matches neither key and gives true.
bool showsLiftedWeights(const Exercise &exercise)
{
    const QString type = orEmpty(exercise.typeExercise);
    return type != QStringLiteral("Estiramiento") && type != QStringLiteral("Cardio");
}

QStringList involvedMuscleKeys(const Exercise &exercise)
{
    const QString all = QStringLiteral("Todos");
    const QStringList &own = exercise.affectedMuscles();
    if (!own.isEmpty() && !own.contains(all))
        return own;
    // Reached for an empty list and for one that names the catch-all, even next to other muscles;
    // those others then come from the table with the rest. The catch-all is removed as it is no
    // muscle of its own.
    QStringList keys = mapGlobalExerciseMuscles().keys();
    keys.removeAll(all);
    return keys;
}

QColor exerciseLevelColor(const QString &level)
{
    if (level == QStringLiteral("1"))
        return QColor(0xA5, 0xD6, 0xA7); // light green
    if (level == QStringLiteral("2"))
        return QColor(0xFF, 0xE0, 0x82); // light amber
    return QColor(0xEF, 0x9A, 0x9A);     // light red
}

// ---- ExerciseTile ----

ExerciseTile::ExerciseTile(Kind kind, QString key, QString label, bool isPrincipal, QWidget *parent)
    : QWidget(parent), kind_(kind), key_(std::move(key)), label_(std::move(label)), principal_(isPrincipal)
{
    setToolTip(label_);
    readAsImage(this);
    setAccessibleName(principal_ && kind_ == Kind::Muscle
                          ? S::current().exerciseMainMuscleLabel() + QStringLiteral(": ") + label_
                          : label_);
    const QString path = QStringLiteral(":/") + loadTypeExerciseImage(key_);
    // A muscle picture is loaded once and kept. Equipment is drawn in paintEvent instead, since
    // its tint and resolution depend on the current theme and screen. A missing file leaves
    // picture_ null, which paintEvent answers with the dumbbell.
    if (kind_ == Kind::Muscle && QFile::exists(path))
        picture_ = QImage(path);
}

QSize ExerciseTile::sizeHint() const
{
    // Wraps the label just as paintEvent does, so the height fits the lines drawn. Three lines of
    // 15 give 80 + 4 + 45 = 129, one line gives 80 + 4 + 20 = 104; rounding up keeps a fraction of
    // a pixel from cutting the last line.
    const qreal lines = QFontMetricsF(labelFont()).lineSpacing() * labelLines().size();
    return {kPicture, kPicture + 4 + std::max(kLabelHeight, int(std::ceil(lines)))};
}

QFont ExerciseTile::labelFont() const
{
    QFont f = font();
    f.setPixelSize(12);
    return f;
}

QStringList ExerciseTile::labelLines() const
{
    return wrappedTileLabel(label_, labelFont(), kLabelWidth, kLabelLines);
}

QFont ExerciseTile::captionFont() const
{
    QFont f = font();
    f.setPixelSize(10);
    f.setBold(true);
    return f;
}

QStringList ExerciseTile::captionLines() const
{
    // The principal flag has no effect on an equipment tile.
    if (!principal_ || kind_ != Kind::Muscle)
        return {};
    // Wrapped to the picture's width less 2 on either side, the same width the caption is drawn
    // in.
    return wrappedLines(S::current().exerciseMainMuscleLabel(), captionFont(), kPicture - 4, 2);
}

void ExerciseTile::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = currentTheme().scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, kPicture, kPicture);
    QPainterPath clip;
    clip.addRoundedRect(box, 10, 10);

    if (kind_ == Kind::Equipment) {
        p.fillPath(clip, scheme.primary);
        // An inset of 10 leaves the drawing 60 by 60; the icon that replaces it, inset by 22, gets
        // 36 by 36.
        const QRectF area = box.adjusted(10, 10, -10, -10);
        const QString path = QStringLiteral(":/") + loadMaterialImage(key_);
        const QImage svg = QFile::exists(path) ? tintedSvg(path, area.size(), scheme.primaryFixed, devicePixelRatioF())
                                               : QImage();
        if (!svg.isNull())
            p.drawImage(area, svg);
        else
            coloredIcon(QStringLiteral("fitness_center"), scheme.primaryFixed).paint(&p, box.adjusted(22, 22, -22, -22).toRect());
    } else {
        p.save();
        // The clip rounds the corners of both the picture and the caption band. It has to be
        // undone before the label, which lies below the clipped box and would not show.
        p.setClipPath(clip);
        if (!picture_.isNull()) {
            p.drawImage(box, picture_, coverSourceRect(picture_.size(), box.size()));
        } else {
            // No picture for this key: a dumbbell on a tinted box.
            p.fillRect(box, colorWithOpacity(scheme.primary, 0.25));
            themedIcon(QStringLiteral("fitness_center")).paint(&p, box.adjusted(22, 22, -22, -22).toRect());
        }
        if (principal_) {
            // A line or two, as the caption needs.
            const QStringList lines = captionLines();
            const QFont f = captionFont();
            const qreal lineHeight = QFontMetricsF(f).height();
            // At least 20 high: one line of 13 needs 17 and gets 20, two lines need 30 and the
            // band then runs from 50 to 80. The text is centred in it below.
            const qreal bandHeight = std::max<qreal>(20, lines.size() * lineHeight + 4);
            const QRectF band(0, kPicture - bandHeight, kPicture, bandHeight);
            p.fillRect(band, QColor(0, 0, 0, 150));
            p.setFont(f);
            p.setPen(Qt::white);
            qreal y = band.top() + (bandHeight - lines.size() * lineHeight) / 2;
            for (const QString &line : lines) {
                drawShownLine(p, QRectF(2, y, kPicture - 4, lineHeight), Qt::AlignCenter, line, layoutDirection());
                y += lineHeight;
            }
        }
        p.restore();
    }

    const QFont f = labelFont();
    p.setFont(f);
    p.setPen(scheme.onSurface);
    const QStringList lines = labelLines();
    const qreal lineHeight = QFontMetricsF(f).lineSpacing();
    const qreal used = lineHeight * lines.size();
    // A label lower than 20 is centred in that space: one line of 15 starts 2.5 below the 84 mark.
    // A higher one starts at 84 and runs down into the height sizeHint added.
    qreal y = kPicture + 4 + std::max<qreal>(0, (kLabelHeight - used) / 2);
    for (const QString &line : lines) {
        drawShownLine(p, QRectF((kPicture - kLabelWidth) / 2.0, y, kLabelWidth, lineHeight),
                      Qt::AlignHCenter | Qt::AlignVCenter, line, layoutDirection());
        y += lineHeight;
    }
}

// ---- ExerciseDetailView ----

ExerciseDetailView::ExerciseDetailView(const Exercise &exercise, bool infoShown, QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("exerciseDetail"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("exerciseContent"));
    columns_ = new QBoxLayout(QBoxLayout::TopToBottom, content_);
    columns_->setSpacing(0);

    left_ = new QWidget(content_);
    left_->setObjectName(QStringLiteral("pictureColumn"));
    auto *leftColumn = new QVBoxLayout(left_);
    leftColumn->setContentsMargins(12, 12, 12, 0);
    leftColumn->setSpacing(12);
    picture_ = new PictureInfoCard(orEmpty(exercise.postImageUrl), left_);
    picture_->setObjectName(QStringLiteral("imageExercise"));
    const QString level = orEmpty(exercise.level);
    // The square and the badge show the same level, in short and in full, and are both handed to
    // the card.
    picture_->setCornerWidgets(new LevelMarker(level, false, picture_), new LevelMarker(level, true, picture_));
    picture_->setTexts(orEmpty(exercise.postTitle), {}, orEmpty(exercise.description));
    picture_->setInfoShown(infoShown);
    // The view does not switch itself. It passes the request on, and the page answers through
    // setInfoShown, which keeps the views alike.
    connect(picture_, &PictureInfoCard::infoToggleRequested, this, &ExerciseDetailView::infoToggleRequested);
    leftColumn->addWidget(picture_);
    if (showsLiftedWeights(exercise))
        leftColumn->addWidget(new LiftedWeightsRow(int(exercise.postId.value_or(0)), left_));
    leftColumn->addStretch(1);

    info_ = infoExercise(exercise, content_);
    for (QWidget *half : {left_, info_}) {
        // Equal halves whatever their contents ask for.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        half->setSizePolicy(policy);
    }
    // The order matters: arrange addresses the halves by position, 0 for the picture column and 1
    // for the information.
    columns_->addWidget(left_);
    columns_->addWidget(info_);
    setWidget(content_);
    // Gives the layout a valid state before the first resize; it needs the layout and both halves
    // in place.
    arrange();
}

void ExerciseDetailView::setInfoShown(bool shown)
{
    picture_->setInfoShown(shown);
}

void ExerciseDetailView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    arrange();
}

void ExerciseDetailView::arrange()
{
    // Decided on the page's own width, so a scroll bar coming and going
    // never flips the layout.
    const int contentWidth = std::min(width(), kMaxContentWidth);
    // Beyond 1000 the surplus becomes equal side margins: a width of 1400 gives 200 on each side
    // and two columns. At 900 there are no side margins and still two columns; at exactly 800
    // there is one.
    const int side = std::max(0, (width() - kMaxContentWidth) / 2);
    columns_->setContentsMargins(side, 0, side, 12);
    twoColumns_ = contentWidth > kTwoColumnsAbove;
    columns_->setDirection(twoColumns_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Side by side, equal stretches share the width. Stacked, the stretch would act on the
    // heights, so it is set back to 0.
    columns_->setStretch(0, twoColumns_ ? 1 : 0);
    columns_->setStretch(1, twoColumns_ ? 1 : 0);
    // Keeps the shorter half at the top beside the longer one; stacked, the halves fill their
    // cells.
    columns_->setAlignment(left_, twoColumns_ ? Qt::AlignTop : Qt::Alignment());
    columns_->setAlignment(info_, twoColumns_ ? Qt::AlignTop : Qt::Alignment());
}

// ---- ExercisePage ----

ExercisePage::ExercisePage(std::vector<Exercise> exercises, int startIndex, QWidget *parent)
    : PageScaffold([] { return S::current().zudaziruExerciseLabel(); }, new QWidget, parent),
      exercises_(std::move(exercises))
{
    setObjectName(QStringLiteral("exercisePage"));
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    pager_ = new Pager(body());
    pager_->setObjectName(QStringLiteral("exercisePager"));
    translate(pager_, &Pager::setEmptyText, &S::exerciseNotFound);
    // exercises_ must be filled by now, since the count is taken here and makeView reads the list
    // when a page is wanted.
    pager_->setPageSource(int(exercises_.size()), [this](int index) { return makeView(index); }, startIndex);
    // The views read their labels while being built, so new ones are needed to show the new
    // language. infoShown_ belongs to the page and outlives the change.
    whenLanguageChanges(pager_, [this] { pager_->remakePages(); });
    column->addWidget(pager_);
}

void ExercisePage::focusInEvent(QFocusEvent *event)
{
    PageScaffold::focusInEvent(event);
    // The keys given to the page go on to the pager, where Left and Right
    // turn the page. A focus proxy would also take Tab's way round onto the
    // pager, past Back.
    pager_->setFocus(event->reason());
}

int ExercisePage::currentIndex() const
{
    return pager_->currentIndex();
}

ExerciseDetailView *ExercisePage::view(int index) const
{
    // Gives null when the pager has no widget at that index or the widget is not a detail view, so
    // callers must check.
    return qobject_cast<ExerciseDetailView *>(pager_->widget(index));
}

void ExercisePage::setInfoShown(bool shown)
{
    // Stored as well as passed on, because pages made later, while turning or after a language
    // change, start from this value.
    infoShown_ = shown;
    for (ExerciseDetailView *v : pager_->findChildren<ExerciseDetailView *>(QString(), Qt::FindDirectChildrenOnly))
        v->setInfoShown(shown);
}

ExerciseDetailView *ExercisePage::makeView(int index)
{
    // An index outside the list gives no page; this also covers an empty list.
    if (index < 0 || index >= int(exercises_.size()))
        return nullptr;
    // The view keeps no reference to the exercise, so it does not depend on the list after it is
    // built.
    auto *v = new ExerciseDetailView(exercises_[std::size_t(index)], infoShown_);
    // The state is read at the time of the press, not when the view is made, so a press on one
    // page flips what was last set from another.
    connect(v, &ExerciseDetailView::infoToggleRequested, this, [this] { setInfoShown(!infoShown_); });
    return v;
}

} // namespace trevalo
