/*
 * Builds the input widgets of a user's profile and checks whether a picture file can serve as an
 * avatar. Apart from the birth date field, which is a class of its own, the widgets come from free
 * functions that create them under the given parent, name them and return them for the caller to
 * lay out. Labels and titles are given as messages, not fixed strings, so they can follow the
 * language. The toggle groups report a choice through the onPressed callback. The complexion group
 * draws its options as body outlines, which the caller switches between man and woman with
 * setWoman.
 */
#include "page/users/profile_fields.h"

#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/custom_button_with_dialog.h"
#include "widget/kit/custom_toggle_buttons.h"
#include "widget/kit/display_support.h"
#include "widget/kit/language_follower.h"
#include "widget/kit/unit_field.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QVBoxLayout>

namespace trevalo {

namespace {

// The group's title and option texts follow the language.
void followTexts(ToggleButtonGroup *group, std::vector<Message> labels, Message title)
{
    // The texts are looked up again on each run, which is why messages are kept and not strings;
    // they must stand in the order of the group's options.
    followLanguage(group, [group, labels = std::move(labels), title] {
        QStringList texts;
        for (Message label : labels)
            texts.append((S::current().*label)());
        group->setTexts(texts, (S::current().*title)());
    });
}

} // namespace

namespace account {

// Returns an empty text for a usable file, otherwise the message to show.
QString checkAvatarFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return S::current().messageGeneralError();
    // The size is checked before the file is decoded, so an oversized one is not read into memory;
    // a file of exactly kMaxAvatarBytes passes.
    if (info.size() > kMaxAvatarBytes)
        return S::current().messageMaxSizeUploadFiles();
    QImageReader reader(path);
    // The content decides, not the file name: a PNG named photo.jpg passes, and a text file named
    // photo.png fails at the read below.
    reader.setDecideFormatFromContent(true);
    if (reader.read().isNull())
        return S::current().messageGeneralError();
    return {};
}

} // namespace account

OutlinedTextEdit *profileDescriptionField(QWidget *parent, const QString &objectName)
{
    auto *field = new OutlinedTextEdit(parent);
    field->setObjectName(objectName);
    translate(field, &OutlinedTextEdit::setLabel, &S::userDescription);
    field->setLeadingIcon(QStringLiteral("description"));
    field->setMaxLength(kProfileDescriptionMax);
    field->setMaxLines(kProfileDescriptionLines);
    return field;
}

UnitNumberField *profileHeightField(QWidget *parent, const QString &objectName)
{
    auto *field = new UnitNumberField(UnitQuantity::Height, parent);
    field->setObjectName(objectName);
    translate(field, &OutlinedLineEdit::setLabel, &S::textfieldUserHeightLabel);
    field->setLeadingIcon(QStringLiteral("standing_person"));
    return field;
}

ProfileWeightRow profileWeightRow(QWidget *parent, const QString &objectName, const QString &icon)
{
    ProfileWeightRow row;
    // The layout has no parent yet and belongs to the caller, who has to add it to another layout
    // or set it on a widget.
    row.layout = new QHBoxLayout;
    row.layout->setSpacing(8);
    row.field = new UnitNumberField(UnitQuantity::Weight, parent);
    row.field->setObjectName(objectName);
    translate(row.field, &OutlinedLineEdit::setLabel, &S::textfieldUserWeightLabel);
    row.field->setLeadingIcon(icon);
    row.layout->addWidget(row.field, 1);
    row.info = new CustomButtonWithDialogWidget(&S::dialogInfoTitle, &S::dialogInfoFieldWeight, parent);
    row.layout->addWidget(row.info, 0, Qt::AlignVCenter);
    return row;
}

// ---- Birth date ----

BirthdateField::BirthdateField(QWidget *parent) : OutlinedLineEdit(parent)
{
    // Typing is off; the text is set by code and holds the date in its stored form, such as
    // 15-03-1990.
    setReadOnly(true);
    translate(this, &OutlinedLineEdit::setLabel, &S::textfieldUserBirthdayLabel);
    setLeadingIcon(QStringLiteral("cake"));
    setCursor(Qt::PointingHandCursor);
    // Hides the stored date that the line edit would draw itself; paintEvent puts the formatted
    // date and the age in its place.
    setStyleSheet(QStringLiteral("color: transparent;"));
    // The cursor marks where the text starts.
    connect(this, &QLineEdit::textChanged, this, [this] { setCursorPosition(0); });
}

void BirthdateField::mousePressEvent(QMouseEvent *event)
{
    OutlinedLineEdit::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT pressed();
}

void BirthdateField::keyPressEvent(QKeyEvent *event)
{
    // The keyboard opens the picker as a press does.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT pressed();
        return;
    }
    OutlinedLineEdit::keyPressEvent(event);
}

QString BirthdateField::ageText() const
{
    // From the stored date, never from the shown text, whose digits follow
    // the language.
    return formatAgeFromBirthday(text(), QStringLiteral("dd-MM-yyyy")) + u' ' + S::current().userYears();
}

// Lets the base class draw the field first, then paints the formatted date at the leading end and
// the age at the trailing end of the same line.
void BirthdateField::paintEvent(QPaintEvent *event)
{
    OutlinedLineEdit::paintEvent(event);
    if (text().isEmpty())
        return;
    const QString shown = formatDate(text());
    QPainter painter(this);
    QColor color = currentTheme().scheme.onSurface;
    // The style sheet's transparent colour holds for the disabled state too, so the fading to 40%
    // is done here.
    color.setAlphaF(isEnabled() ? 1.0f : 0.4f);
    painter.setPen(color);
    painter.setFont(font());
    // The room for text: the contents without the leading icon, whichever
    // side that is on.
    QStyleOptionFrame option;
    initStyleOption(&option);
    QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this).adjusted(2, 0, -14, 0);
    // The insets of 2 at the left and 14 at the right swap sides here: 2 + 12 gives 14 at the
    // left, and -14 + 12 leaves 2 at the right.
    if (isRightToLeft())
        area.adjust(12, 0, 12, 0);
    for (const QToolButton *button : findChildren<QToolButton *>(Qt::FindDirectChildrenOnly)) {
        if (!button->isVisibleTo(this))
            continue;
        // A button 24 wide at x 8 ends at 31, so the text starts at 35 or later; in a
        // right-to-left layout it ends 4 before the button.
        if (isRightToLeft())
            area.setRight(std::min(area.right(), button->x() - 4));
        else
            area.setLeft(std::max(area.left(), button->geometry().right() + 4));
    }
    // Takes the place and height of the line edit's own text line, so that the date stands where
    // normal text would.
    const QRect line = cursorRect();
    area.setTop(line.top());
    area.setHeight(line.height());
    // The painter mirrors both alignments in a right-to-left layout.
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, shown);
    painter.drawText(area, Qt::AlignRight | Qt::AlignVCenter, ageText());
}

// ---- Sex and visibility ----

namespace {
constexpr int kOptionIcon = 24;
constexpr int kOptionGroupHeight = 72;
} // namespace

ToggleButtonGroup *profileSexGroup(QWidget *parent, const QString &objectName, std::function<void(int)> onPressed)
{
    const S &s = S::current();
    // Labels, icons and the messages for followTexts share one order, 0 for man and 1 for woman; a
    // change to one list needs the same change to the others.
    const QStringList labels{s.dropdownUserSexMan(), s.dropdownUserSexWoman()};
    auto *group = customToggleButtons(
        parent, themedIcon(QStringLiteral("gender")), {}, std::move(onPressed), labels, s.dropdownUserSexLabel(),
        ToggleButtonGroup::Options{{toggleIconOption(themedIcon(QStringLiteral("male")), kOptionIcon, labels.at(0)),
                                    toggleIconOption(themedIcon(QStringLiteral("female")), kOptionIcon, labels.at(1))},
                                   kOptionGroupHeight, nullptr, true, true});
    group->setObjectName(objectName);
    followTexts(group, {&S::dropdownUserSexMan, &S::dropdownUserSexWoman}, &S::dropdownUserSexLabel);
    return group;
}

ToggleButtonGroup *profileVisibilityGroup(QWidget *parent, ProfileContent content, const QString &objectName,
                                          std::function<void(int)> onPressed)
{
    const S &s = S::current();
    Message titleMessage = nullptr;
    QString icon;
    // A new kind of content needs its own case: titleMessage starts as null and is called right
    // after the switch.
    switch (content) {
    case ProfileContent::Trainings:
        titleMessage = &S::userVisibilityTraining;
        icon = QStringLiteral("fitness_center");
        break;
    case ProfileContent::Diets:
        titleMessage = &S::userVisibilityDiets;
        icon = QStringLiteral(":/assets/fitness/food.svg");
        break;
    case ProfileContent::Checks:
        titleMessage = &S::userVisibilityProgress;
        icon = QStringLiteral(":/assets/fitness/check.svg");
        break;
    }
    const QString title = (s.*titleMessage)();
    const QStringList labels{s.dropdownUserVisibilityAny(), s.dropdownUserVisibilityTrainer(),
                             s.dropdownUserVisibilityNobody()};
    // The role is read once, when the group is made, so a later change of user needs a new group.
    const bool trainer = globalCurrentUser.isTrainer();
    const auto coachColor = [trainer] {
        const ColorScheme &scheme = currentTheme().scheme;
        return trainer ? scheme.outlineVariant : scheme.onSurface;
    };
    auto *group = customToggleButtons(
        parent, themedIcon(icon), {}, std::move(onPressed), labels, title,
        ToggleButtonGroup::Options{
            {toggleIconOption(themedIcon(QStringLiteral("lock_open")), kOptionIcon, labels.at(0)),
             toggleIconOption(themedIcon(QStringLiteral("person_pin"), coachColor), kOptionIcon, labels.at(1)),
             toggleIconOption(themedIcon(QStringLiteral("lock")), kOptionIcon, labels.at(2))},
            kOptionGroupHeight, nullptr, true, true});
    group->setObjectName(objectName);
    followTexts(group,
                {&S::dropdownUserVisibilityAny, &S::dropdownUserVisibilityTrainer, &S::dropdownUserVisibilityNobody},
                titleMessage);
    // The label of the middle option gets the same muted colour as its icon. Only the colour
    // changes; nothing here disables the option.
    if (trainer)
        group->buttons().at(1)->setStyleSheet(
            QStringLiteral("color: %1;").arg(currentTheme().scheme.outlineVariant.name()));
    return group;
}

// ---- Complexion ----

// A body outline 80 high, drawn in the on-surface colour of the theme in
// use at each paint.
class BodyOutline : public QWidget {
public:
    BodyOutline(int build, QWidget *parent = nullptr) : QWidget(parent), build_(build)
    {
        setFixedHeight(80);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setWoman(bool woman)
    {
        if (woman == woman_)
            return;
        woman_ = woman;
        // paintEvent compares size, colour and pixel ratio, but not the figure, so the old picture
        // has to be dropped here.
        drawn_ = QImage();
        update();
    }

    QSize sizeHint() const override { return {60, 80}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Drawn again only when the picture, the size or the colour changed.
        const QColor color = currentTheme().scheme.onSurface;
        const qreal ratio = devicePixelRatioF();
        // The pixel ratio counts too: on a screen with another scale the logical size stays the
        // same, but the old picture would have the wrong resolution.
        if (drawn_.isNull() || drawnFor_ != size() || drawnColor_ != color || drawn_.devicePixelRatio() != ratio) {
            // build_ is the index here and must be 0, 1 or 2; profileComplexionGroup passes its
            // loop counter.
            static const char *const kBuilds[] = {"ectomorfo", "mesomorfo", "endomorfo"};
            const QString path = QStringLiteral(":/assets/fitness/%1-%2.svg")
                                     .arg(woman_ ? QStringLiteral("woman") : QStringLiteral("man"),
                                          QString::fromLatin1(kBuilds[build_]));
            drawn_ = tintedSvg(path, size(), color, ratio);
            drawnFor_ = size();
            drawnColor_ = color;
        }
        if (drawn_.isNull())
            return;
        // The size is in logical units: a picture 120 pixels wide at ratio 2 counts as 60, and in
        // a widget 100 wide it starts at x 20.
        const QSizeF shown = drawn_.deviceIndependentSize();
        QPainter painter(this);
        painter.drawImage(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), drawn_);
    }

private:
    int build_;
    bool woman_ = false;
    QImage drawn_;
    QSize drawnFor_;
    QColor drawnColor_;
};

void ProfileComplexion::setWoman(bool woman) const
{
    for (BodyOutline *outline : outlines)
        outline->setWoman(woman);
}

ProfileComplexion profileComplexionGroup(QWidget *parent, const QString &objectName,
                                         std::function<void(int)> onPressed)
{
    const S &s = S::current();
    ProfileComplexion complexion;
    // No click handler is connected here; the caller finds the button in complexion.info.
    complexion.info = new QToolButton(parent);
    complexion.info->setObjectName(objectName + QStringLiteral("Info"));
    complexion.info->setIcon(themedIcon(QStringLiteral("info_outline")));
    complexion.info->setIconSize(QSize(24, 24));
    complexion.info->setAutoRaise(true);
    complexion.info->setCursor(Qt::PointingHandCursor);
    QToolButton *info = complexion.info;
    followLanguage(info, [info] {
        info->setToolTip(S::current().dialogInfoTitle());
        info->setAccessibleName(S::current().utilsPageTools());
    });

    const QStringList labels{s.utilsComplexion1(), s.utilsComplexion2(), s.utilsComplexion3()};
    QList<QWidget *> cells;
    for (int i = 0; i < 3; ++i) {
        auto *cell = new QWidget;
        auto *column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 4, 0, 4);
        column->setSpacing(2);
        auto *outline = new BodyOutline(i);
        auto *label = new QLabel(labels.at(i));
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(outline);
        column->addWidget(label);
        // Presses fall through the cell, with its outline and caption, to the widget behind it;
        // without this the cell would be in their way.
        cell->setAttribute(Qt::WA_TransparentForMouseEvents);
        complexion.outlines.append(outline);
        cells.append(cell);
    }
    // The cells and the info button go in through the options, so they have to exist before the
    // group is made.
    complexion.group = customToggleButtons(parent, themedIcon(QStringLiteral("standing_person")), {},
                                           std::move(onPressed), labels, s.utilsComplexionLabel(),
                                           ToggleButtonGroup::Options{cells, 120, complexion.info, true, true});
    complexion.group->setObjectName(objectName);
    followTexts(complexion.group, {&S::utilsComplexion1, &S::utilsComplexion2, &S::utilsComplexion3},
                &S::utilsComplexionLabel);
    return complexion;
}

} // namespace trevalo
