/*
 * Shows a running workout: the current exercise with its picture, a round countdown dial, and a
 * strip of cards for the run list. State flows one way: showState() on the panel and the dial
 * takes a const engine, copies what is needed into labels and members, and keeps no reference, so
 * it has to be called again after each change in the engine. Input flows back as signals and
 * alters nothing in the engine here. The panel positions its overlays by hand, so whatever changes
 * the picture, the box size, the info state or the reading direction has to end in
 * placeOverlays().
 */
#include "page/crono/crono_widgets.h"

#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "page/crono/crono_engine.h"
#include "page/exercises/lifted_weights_row.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/accessible_roles.h"
#include "widget/kit/custom_image_widget.h"
#include "widget/kit/display_support.h"
#include "widget/kit/editor_widgets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace trevalo {

namespace {

constexpr qreal kPictureRadius = 10;
constexpr int kHandSize = 150;
constexpr int kButtonSize = 50;
constexpr int kRingStroke = 10;
constexpr int kMiniHeight = 80;
// Together with the minimum below, bounds the height of the picture box once the picture's
// proportions are known; without them the lower bound is 240 instead.
constexpr int kPictureMaxHeight = 420;
constexpr int kPictureMinHeight = 160;

// Looks the theme up at each call, so painting picks up a theme change. It is also passed as a
// function to themedIcon() for the play icon.
QColor accent()
{
    return currentTheme().scheme.secondary;
}

// Pale green for "1", pale amber for "2"; any other text, including an empty level, gets the pale
// red. The tones are light because the badge's own text is black in both themes.
QColor levelColor(const QString &level)
{
    if (level == QLatin1String("1"))
        return QColor(0xB9, 0xF6, 0xCA);
    if (level == QLatin1String("2"))
        return QColor(0xFF, 0xE0, 0x82);
    return QColor(0xFF, 0x8A, 0x80);
}

// Plain text format keeps catalogue titles that contain markup characters from being rendered as
// rich text. A null role leaves the label without a theme role, as the level badge needs, since it
// has its own style sheet.
QLabel *plainLabel(const char *name, const char *role, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    if (role)
        label->setProperty(style::kRole, role);
    return label;
}

QToolButton *roundButton(const QString &icon, const char *name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(themedIcon(icon));
    button->setIconSize(QSize(28, 28));
    button->setFixedSize(kButtonSize, kButtonSize);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A painted text line in the full box of its font.
void drawLine(QPainter &p, const QString &text, QFont font, const QColor &color, const QRect &across, int top,
              Qt::Alignment align = Qt::AlignHCenter)
{
    // Only the left edge and width of the given rectangle count; the height comes from the font.
    // Callers can therefore pass columns of height 0.
    p.setFont(font);
    p.setPen(color);
    const QFontMetrics metrics(font);
    p.drawText(QRect(across.left(), top, across.width(), metrics.height()), int(align | Qt::AlignVCenter), text);
}

// Works on a copy of the base font, so family and other traits follow the widget while size is
// fixed in pixels.
QFont sized(const QFont &base, int pixels, bool bold)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

// ---- exercise panel ----

ExercisePanel::ExercisePanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("exercisePanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // The layout holds the times, the picture box and the gap, in that order. The lifted-weights
    // row is appended after the gap when the first strength exercise arrives.
    auto *times = new QHBoxLayout;
    duration_ = plainLabel("durationText", "bodyLarge", this);
    actual_ = plainLabel("actualText", "bodyLarge", this);
    times->addWidget(duration_);
    times->addStretch(1);
    times->addWidget(actual_);
    column->addLayout(times);

    pictureBox_ = new QWidget(this);
    pictureBox_->setObjectName(QStringLiteral("exercisePicture"));
    pictureBox_->setMinimumHeight(240);
    // The overlays are children of the box but in no layout, so this filter is what makes them
    // follow its size.
    pictureBox_->installEventFilter(this);
    column->addWidget(pictureBox_);

    hand_ = new QLabel(pictureBox_);
    hand_->setObjectName(QStringLiteral("restHand"));
    // The member is typed as a plain QWidget, hence the casts; the object has to stay a QLabel for
    // them to hold.
    static_cast<QLabel *>(hand_)->setPixmap(
        coloredIcon(QStringLiteral("back_hand"), Qt::white).pixmap(kHandSize, kHandSize));
    static_cast<QLabel *>(hand_)->setAlignment(Qt::AlignCenter);
    // The hand covers the whole picture area, so mouse events have to pass through it to what lies
    // below.
    hand_->setAttribute(Qt::WA_TransparentForMouseEvents);
    readAsDecoration(hand_);

    badge_ = new QFrame(pictureBox_);
    badge_->setObjectName(QStringLiteral("levelBadge"));
    auto *badgeRow = new QHBoxLayout(badge_);
    badgeRow->setContentsMargins(8, 4, 8, 4);
    level_ = plainLabel("levelText", nullptr, badge_);
    badgeRow->addWidget(level_);

    caption_ = new QFrame(pictureBox_);
    caption_->setObjectName(QStringLiteral("exerciseCaption"));
    caption_->setAutoFillBackground(false);
    // Light text on a shade over the picture, in either theme.
    caption_->setStyleSheet(QStringLiteral("#exerciseCaption { background: rgba(0, 0, 0, 140); border-bottom-left-radius: "
                                           "10px; border-bottom-right-radius: 10px; } QLabel { color: white; }"));
    auto *captionColumn = new QVBoxLayout(caption_);
    captionColumn->setContentsMargins(12, 8, 12, 8);
    captionColumn->setSpacing(10);
    title_ = plainLabel("exerciseTitle", "titleMedium", caption_);
    title_->setWordWrap(true);
    keepAtLeadingSide(title_);
    // A catalogue text reads in its own direction, whatever the interface's.
    description_ = new SchemeText(QString(), {.alignment = Qt::AlignJustify, .wrap = true,
                                               .color = [](const WidgetColors &) { return QColor(Qt::white); }},
                                  caption_);
    description_->setObjectName(QStringLiteral("exerciseDescription"));
    captionColumn->addWidget(title_);
    captionColumn->addWidget(description_);

    info_ = new QToolButton(pictureBox_);
    info_->setObjectName(QStringLiteral("infoButton"));
    info_->setAutoRaise(true);
    info_->setIconSize(QSize(28, 28));
    info_->setCursor(Qt::PointingHandCursor);
    connect(info_, &QToolButton::clicked, this, &ExercisePanel::infoToggled);

    // Stands in for the lifted-weights row: showState() shows exactly one of the two once that row
    // exists.
    gap_ = new QWidget(this);
    gap_->setFixedHeight(20);
    column->addWidget(gap_);
}

// Brings the whole panel in line with the engine and can be called repeatedly. The costly parts,
// the picture and the badge style, are redone only when their source or level changes; texts,
// icons and positions are set at each call.
void ExercisePanel::showState(const CronoEngine &engine, qint64 estimate, bool showInfo)
{
    const S &s = S::current();
    duration_->setText(s.textDuration() + QStringLiteral(": ") + isolated(formatoHora(estimate)));
    actual_->setText(s.textActual() + u' ' + isolated(formatoHora(engine.elapsedSeconds())));

    const Exercise &exercise = engine.runningExercise();
    // An exercise without an id counts as 0 here, and one without a picture address is treated as
    // having an empty one.
    const qint64 id = exercise.postId.value_or(0);
    const QString source = exercise.postImageUrl.value_or(QString());
    // The null test covers the first call, where an empty source would equal the initial
    // shownPicture_ and no picture would be created. Later calls with the same source keep the
    // widget, and so avoid building it anew at every update.
    if (!picture_ || source != shownPicture_) {
        delete picture_;
        auto *picture = new CustomImageWidget(source, kPictureRadius, pictureBox_);
        picture->setObjectName(QStringLiteral("exerciseImage"));
        picture->setAccessibleName(exercise.postTitle.value_or(QString()));
        // A fetched picture brings its own proportions.
        connect(picture, &CustomImageWidget::fetchFinished, this, &ExercisePanel::placeOverlays);
        // A new child is stacked on top, so it has to go below the hand, badge, caption and button
        // created earlier. A child added to an already visible parent also stays hidden until
        // show() is called.
        picture->lower();
        picture->show();
        picture_ = picture;
        shownPicture_ = source;
    }
    const bool strength = entryKind(exercise.typeExercise) == EntryKind::Strength;
    // The row is created on the first strength exercise and kept from then on. Other exercises
    // just hide it, and a later strength exercise reuses it, switching the id only if it differs.
    if (strength) {
        if (!lifts_) {
            lifts_ = new LiftedWeightsRow(int(id), this);
            static_cast<QVBoxLayout *>(layout())->addWidget(lifts_);
        } else if (lifts_->exerciseId() != int(id)) {
            lifts_->setExerciseId(int(id));
        }
    }
    if (lifts_)
        lifts_->setVisible(strength);
    gap_->setVisible(!strength);

    const int rest = engine.lengths().rest;
    // Both ends are excluded: with a rest of 30 the hand shows while counter3() is 1 to 29, and is
    // hidden at 0 and at 30. A rest of 0 or 1 never shows it.
    hand_->setVisible(engine.counter3() > 0 && engine.counter3() < rest);

    // The button lies on the picture, not on a themed surface, so its icon is white in either
    // theme.
    info_->setIcon(themedIcon(showInfo ? QStringLiteral("close") : QStringLiteral("info_outline"),
                              [] { return QColor(Qt::white); }));
    nameIconButton(info_, showInfo ? &S::buttonHideDetails : &S::buttonShowDetails);
    title_->setText(exercise.postTitle.value_or(QString()));
    description_->setText(exercise.description.value_or(QString()));
    description_->setVisible(showInfo);
    const QString level = exercise.level.value_or(QString());
    // The test for an empty style sheet matters on the first call: an exercise without a level
    // equals the initial shownLevel_, and the badge would otherwise stay without a background.
    if (level != shownLevel_ || !picture_ || badge_->styleSheet().isEmpty()) {
        badge_->setStyleSheet(
            QStringLiteral("#levelBadge { background: %1; border-radius: 6px; } #levelText { color: black; }")
                .arg(levelColor(level).name()));
        shownLevel_ = level;
    }
    if (showInfo) {
        // A level that is not in the map yields an empty label, and the badge then shows the bare
        // caption without a colon.
        const QString label = mapGlobalExerciseLevel().label(level).value_or(QString());
        level_->setText(label.isEmpty() ? s.exerciseLevelLabel() : s.exerciseLevelLabel() + QStringLiteral(": ") + label);
        level_->show();
    } else {
        // With the info closed the badge stays visible as a small coloured square without text;
        // placeOverlays() gives it its fixed size.
        level_->clear();
        level_->hide();
    }
    // Has to be stored before placeOverlays(), which reads it to size the badge. The texts above
    // must be in place too, because the badge and caption are measured from them.
    shownInfo_ = showInfo;
    placeOverlays();
}

void ExercisePanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Info button and badge swap corners with the reading direction, and being outside any layout
    // they are not mirrored by Qt.
    if (event->type() == QEvent::LayoutDirectionChange)
        placeOverlays();
}

bool ExercisePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pictureBox_ && event->type() == QEvent::Resize)
        placeOverlays();
    // The resize is observed, not consumed, so the box still handles it itself.
    return QWidget::eventFilter(watched, event);
}

// Natural size of what the picture widget currently shows. An empty result means the proportions
// are not known, and callers then fall back to the full box.
QSize ExercisePanel::pictureSize() const
{
    const auto *picture = qobject_cast<const CustomImageWidget *>(picture_);
    if (!picture)
        return {};
    switch (picture->shows()) {
    case CustomImageWidget::Shows::Fetched:
    case CustomImageWidget::Shows::Bytes:
        return picture->picture().size();
    case CustomImageWidget::Shows::Logo:
        return logoImage().size();
    default:
        return {};
    }
}

QRect ExercisePanel::pictureRect() const
{
    const QRect box = pictureBox_->rect();
    const QSize natural = pictureSize();
    if (natural.isEmpty() || box.isEmpty())
        return box;
    // Whole, as large as the box allows, centred.
    QRect shown(QPoint(), natural.scaled(box.size(), Qt::KeepAspectRatio));
    shown.moveCenter(box.center());
    return shown;
}

// Sets the height of the box from its width, then lays the picture and its overlays into the
// resulting area. A changed minimum height can cause a Resize that leads back here through
// eventFilter(); since the height depends on width and picture alone, the second pass asks for the
// same value and the cycle ends.
void ExercisePanel::placeOverlays()
{
    const int boxWidth = pictureBox_->width();
    const QSize natural = pictureSize();
    // Without known proportions the box aims at 16:9: a width of 640 gives 360, while 400 gives
    // 225, raised to 240. With an 800 x 600 picture a width of 400 gives 300. An empty size must
    // take the first branch, as the second divides by its width.
    const int boxHeight = natural.isEmpty()
        ? std::clamp(boxWidth * 9 / 16, 240, kPictureMaxHeight)
        : std::clamp(int(std::ceil(qreal(boxWidth) * natural.height() / natural.width())), kPictureMinHeight,
                     kPictureMaxHeight);
    pictureBox_->setMinimumHeight(boxHeight);

    // The overlays stand on the picture itself.
    const QRect area = pictureRect();
    if (picture_)
        picture_->setGeometry(area);
    hand_->setGeometry(area);
    // The (i) button at the trailing top corner, the level at the leading one.
    const bool rightToLeft = isRightToLeft();
    // QRect::right() is the last pixel inside, one less than left plus width, which the offsets
    // from the right edge have to allow for.
    info_->setGeometry(rightToLeft ? area.left() + 8 : area.right() - 48, area.top() + 8, 40, 40);
    info_->raise();
    if (shownInfo_)
        badge_->adjustSize();
    else
        badge_->resize(20, 20);
    // The + 1 makes up for right() being inclusive. In an area 400 wide starting at 0, a badge of
    // 20 lands on 372 to 391 and leaves 8 pixels free, as on the left side.
    badge_->move(rightToLeft ? area.right() - 8 - badge_->width() + 1 : area.left() + 8, area.top() + 8);
    badge_->raise();
    const int width = area.width();
    // The width is fixed first because the wrapped title and description need it to determine
    // their height.
    caption_->setFixedWidth(width);
    const int height = caption_->layout()->hasHeightForWidth() ? caption_->layout()->heightForWidth(width)
                                                                : caption_->sizeHint().height();
    // Leaves the top 56 pixels free for the info button: 8 above it, 40 for itself, 8 below. In a
    // picture 300 tall a long description is cut at 244. The outer max keeps the height from going
    // negative in a very low area.
    const int captionHeight = std::max(0, std::min(height, area.height() - 56));
    caption_->setGeometry(area.left(), area.bottom() + 1 - captionHeight, width, captionHeight);
    caption_->raise();
}

// ---- dial ----

CronoDial::CronoDial(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cronoDial"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setMaximumWidth(kMaxSide);
    back_ = roundButton(QStringLiteral("skip_previous"), "previousButton", this);
    nameIconButton(back_, &S::buttonPrevious);
    pause_ = roundButton(QStringLiteral("pause"), "pauseButton", this);
    nameIconButton(pause_, &S::buttonPause);
    forward_ = roundButton(QStringLiteral("skip_next"), "nextButton", this);
    nameIconButton(forward_, &S::buttonNext);
    connect(back_, &QToolButton::clicked, this, &CronoDial::previousPressed);
    connect(pause_, &QToolButton::clicked, this, &CronoDial::pausePressed);
    connect(forward_, &QToolButton::clicked, this, &CronoDial::nextPressed);
}

// Square up to kMaxSide, then constant. centre() relies on this, since it takes its vertical
// position from the width and does not look at the actual height.
int CronoDial::heightForWidth(int width) const
{
    return std::min(width, int(kMaxSide));
}

// Turns the engine's state into ready texts and numbers, so paintEvent() needs no engine. update()
// at the end is required, as the members alone trigger no repaint.
void CronoDial::showState(const CronoEngine &engine)
{
    const int left = engine.remainingSeconds();
    remaining_ = QString::number(left);
    lastSeconds_ = left <= 3;
    phase_ = engine.getTextoFaseActual();
    progress_ = engine.getProgreso();
    // Cleared first so that the repetitions of an earlier strength exercise do not remain when the
    // next one is of another type; an empty text also makes paintEvent() skip the corner.
    repetitions_.clear();
    if (engine.runningExercise().typeExercise.value_or(QString()) == QLatin1String("Fuerza"))
        repetitions_ = repetitionsOfSet(engine.runningEntry().trainingExerciseReps.value_or(QString()), engine.currentSet());
    // Index and set count from 0 in the engine but from 1 on screen: entry 0 of 5 reads 1/5.
    exerciseCount_ = isolated(QStringLiteral("%1/%2").arg(engine.entryIndex() + 1).arg(engine.runList().size()));
    setCount_ = isolated(QStringLiteral("%1/%2").arg(engine.currentSet() + 1).arg(engine.getCantidadSeries()));
    pause_->setIcon(engine.isPaused() ? themedIcon(QStringLiteral("play"), accent) : themedIcon(QStringLiteral("pause")));
    nameIconButton(pause_, engine.isPaused() ? &S::buttonPlay : &S::buttonPause);
    setAccessibleName(phase_ + u' ' + remaining_);
    update();
}

// The ring's square takes two thirds of the dial's side, centred in it. At a width of 300 that is
// 200 x 200 at (50, 50). Painting, button placement and tap tests all derive from this rectangle.
QRect CronoDial::centre() const
{
    const int side = std::min(width(), int(kMaxSide));
    const int inner = side * 2 / 3;
    return QRect((width() - inner) / 2, (side - inner) / 2, inner, inner);
}

QRect CronoDial::exerciseCountColumn() const
{
    // The exercise count leads, the set count follows.
    const QRect c = centre();
    // The two columns meet at the centre: with the ring at x 50 and 200 wide, the first spans 83
    // to 148 and the second 149 to 214. The height stays 0 because drawLine() ignores it.
    const QRect first(c.left() + c.width() / 6, 0, c.width() / 3, 0);
    const QRect second(c.center().x(), 0, c.width() / 3, 0);
    return isRightToLeft() ? second : first;
}

QRect CronoDial::setCountColumn() const
{
    const QRect c = centre();
    // Same two columns as in exerciseCountColumn() with the choice reversed; both have to change
    // together, or the counts overlap.
    const QRect first(c.left() + c.width() / 6, 0, c.width() / 3, 0);
    const QRect second(c.center().x(), 0, c.width() / 3, 0);
    return isRightToLeft() ? first : second;
}

QRect CronoDial::buttonRow() const
{
    const QRect c = centre();
    const int rowWidth = 3 * kButtonSize;
    // The + 1 corrects center(), which rounds down for an even width: with the ring at x 50 to 249
    // the row covers 75 to 224, exactly centred. It sits 8 pixels below the middle to give the
    // texts above more room.
    return QRect(c.center().x() - rowWidth / 2 + 1, c.center().y() - kButtonSize / 2 + 8, rowWidth, kButtonSize);
}

void CronoDial::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Positions are absolute, so back, pause and forward keep their left-to-right order in
    // right-to-left interfaces too.
    const QRect row = buttonRow();
    back_->move(row.left(), row.top());
    pause_->move(row.left() + kButtonSize, row.top());
    forward_->move(row.left() + 2 * kButtonSize, row.top());
}

void CronoDial::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const WidgetColors colors = WidgetColors::current();
    const QRect c = centre();
    // The pen is centred on its path, so the ring is drawn in by half its stroke to stay within
    // the square.
    const QRectF ring = QRectF(c).adjusted(kRingStroke / 2.0, kRingStroke / 2.0, -kRingStroke / 2.0, -kRingStroke / 2.0);

    p.setPen(QPen(colorWithOpacity(colors.onSurface, 0.12), kRingStroke));
    p.drawEllipse(ring);
    QPen done(colors.primary, kRingStroke);
    done.setCapStyle(Qt::RoundCap);
    p.setPen(done);
    // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock. Starting
    // at 90 * 16 puts the origin at the top and the negative span runs clockwise: a progress of
    // 0.25 gives -1440, a quarter turn. Zero is skipped because the round cap could still leave a
    // dot.
    if (progress_ > 0)
        p.drawArc(ring, 90 * 16, -int(progress_ * 360 * 16));

    const QFont base = font();
    const QFont big = sized(base, 20, true);
    const QFont label = sized(base, 16, true);
    const QFont small = sized(base, 12, false);
    const QFont smallBold = sized(base, 14, true);
    const QRect row = buttonRow();

    // The texts are stacked upwards from the button row, phase first and seconds above it, so
    // larger font metrics push them up and not into the buttons.
    const int phaseTop = row.top() - QFontMetrics(label).height() - 4;
    const int secondsTop = phaseTop - QFontMetrics(big).height() - 2;
    drawLine(p, remaining_, big, lastSeconds_ ? accent() : colors.onSurface, c, secondsTop);
    drawLine(p, phase_, label, colors.onSurface, c, phaseTop);

    const S &s = S::current();
    const int countsTop = row.bottom() + 8;
    const QRect exerciseHalf = exerciseCountColumn();
    const QRect setHalf = setCountColumn();
    drawLine(p, s.zudaziruExerciseLabel(), small, colors.onSurface, exerciseHalf, countsTop);
    drawLine(p, s.zudaziruSerieLabel(), small, colors.onSurface, setHalf, countsTop);
    const int numbersTop = countsTop + QFontMetrics(small).height();
    drawLine(p, exerciseCount_, smallBold, colors.onSurface, exerciseHalf, numbersTop);
    drawLine(p, setCount_, smallBold, colors.onSurface, setHalf, numbersTop);

    if (!repetitions_.isEmpty()) {
        // At the dial's trailing top corner; right reads as trailing.
        const int side = std::min(width(), int(kMaxSide));
        // At a width of 400 the rectangle covers x 260 to 396, which leaves 4 pixels to the edge;
        // visualRect() mirrors it for right-to-left.
        const QRect corner = visualRect(this, QRectF((width() + side) / 2 - 140, 4, 136, 0)).toRect();
        drawLine(p, s.textfieldTrainingRepsLabel(), small, colors.onSurface, corner, 4, Qt::AlignRight);
        drawLine(p, repetitions_, label, colors.onSurface, corner, 4 + QFontMetrics(small).height(), Qt::AlignRight);
    }
}

void CronoDial::mousePressEvent(QMouseEvent *event)
{
    // The whole square takes taps, its corners outside the ring included. Other presses are left
    // unaccepted and go on to the parent.
    pressed_ = event->button() == Qt::LeftButton && centre().contains(event->position().toPoint());
    event->setAccepted(pressed_);
}

void CronoDial::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap needs press and release inside the square, so dragging out cancels it.
    const bool tap = pressed_ && centre().contains(event->position().toPoint());
    pressed_ = false;
    if (tap)
        Q_EMIT centreTapped();
}

// ---- entry strip ----

EntryCard::EntryCard(const TrainingExercise &entry, int index, QWidget *parent) : QFrame(parent), index_(index)
{
    setObjectName(QStringLiteral("entryCard%1").arg(index));
    setCursor(Qt::PointingHandCursor);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
    const Exercise exercise = exerciseOf(entry);
    QWidget *picture = customImageWidget(exercise.postImageUrlMini(), kPictureRadius, this);
    picture->setAccessibleName(exercise.postTitle.value_or(QString()));
    picture->setFixedSize(kMiniHeight, kMiniHeight);
    // Picture and repetitions let the mouse through, so a press anywhere on the card reaches the
    // card's own handlers.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(picture, 0, Qt::AlignHCenter);
    auto *reps = new SchemeText(isolated(entry.trainingExerciseReps.value_or(QString())),
                                {.pixelSize = 10, .bold = true, .alignment = Qt::AlignHCenter}, this);
    reps->setObjectName(QStringLiteral("entryReps"));
    reps->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(reps);
}

void EntryCard::setCurrent(bool current)
{
    if (current_ == current)
        return;
    current_ = current;
    update();
}

void EntryCard::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (!current_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(accent(), 4));
    p.setBrush(Qt::NoBrush);
    // Inset by half of the 4 pixel pen so the outline is not clipped. Children paint over their
    // parent, and the layout margin of 8 keeps them clear of it.
    p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 15, 15);
}

void EntryCard::mousePressEvent(QMouseEvent *event)
{
    pressed_ = event->button() == Qt::LeftButton;
    event->setAccepted(pressed_);
}

void EntryCard::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tap = pressed_ && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (tap)
        Q_EMIT tapped(index_);
}

// Builds one card per entry, once; a run list changed afterwards is not followed and needs a new
// strip. The cards belong to the row widget, which setWidget() hands to the scroll area, and
// cards_ just points to them.
EntryStrip::EntryStrip(const std::vector<TrainingExercise> &runList, QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("entryStrip"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (std::size_t i = 0; i < runList.size(); ++i) {
        auto *card = new EntryCard(runList[i], int(i), row);
        connect(card, &EntryCard::tapped, this, &EntryStrip::entryTapped);
        layout->addWidget(card);
        cards_.push_back(card);
    }
    // The row is stretched to the viewport when it is narrower; this takes up the surplus so the
    // cards stay together at the leading side.
    layout->addStretch(1);
    setWidget(row);
    // The vertical scroll bar is off, so the strip has to be at least as tall as its cards.
    setFixedHeight(row->sizeHint().height() + 16);
}

void EntryStrip::setCurrent(int index)
{
    // current_ starts at -1, so a first call with 0 is still applied.
    if (index == current_)
        return;
    current_ = index;
    // An index outside the list clears the highlight on all cards, and the range test below then
    // leaves the scroll position alone.
    for (EntryCard *card : cards_)
        card->setCurrent(card->index() == index);
    if (index >= 0 && index < int(cards_.size()))
        ensureWidgetVisible(cards_[std::size_t(index)]);
}

} // namespace trevalo
