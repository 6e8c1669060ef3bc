/*
 * Turns a user record into short display texts and shows it as a tappable card, either a row or a
 * grid cell. Missing fields become empty strings, the text helpers add units, and the row puts the
 * results in labels while the grid cell paints the name itself. The shared base fixes the pending
 * state at construction, draws the fill and turns clicks and key presses into one signal. Avatars
 * and labels let mouse events through, so that clicks on them reach the card. Each card keeps its
 * own copy of the user, so a changed record needs a new card.
 */
#include "page/members/member_cards.h"

#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "styles/app_theme.h"
#include "widget/kit/custom_image_widget.h"
#include "widget/kit/display_support.h"
#include "widget/kit/elided_label.h"
#include "widget/kit/keyboard_tap.h"
#include "widget/kit/user_popup_menu.h"

#include <QDate>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace trevalo {

namespace {

constexpr int kPadding = 8;

QString text(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

// A stored number rounded to whole units (halves away from zero), "-" for
// text that is no number; nothing for an empty field.
QString measureText(const std::optional<QString> &value, const QString &unit)
{
    // A field that holds only spaces counts as empty.
    const QString stored = text(value).trimmed();
    if (stored.isEmpty())
        return {};
    bool ok = false;
    const double number = stored.toDouble(&ok);
    const QString shown = ok && std::isfinite(number) ? QString::number(std::llround(number)) : QStringLiteral("-");
    return isolated(shown + u' ' + unit);
}

ElidedLabel *line(QWidget *parent)
{
    auto *label = new ElidedLabel(QString(), parent);
    // Without this the label would be the target of a click meant for the card.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

QString memberHeightText(const User &user)
{
    return measureText(user.userHeight, QStringLiteral("cm"));
}

QString memberWeightText(const User &user)
{
    return measureText(user.userWeight, QStringLiteral("kg"));
}

QString memberAgeText(const User &user)
{
    const QString birthdate = text(user.userBirthdate);
    if (birthdate.isEmpty())
        return {};
    // It travels as "dd-MM-yyyy"; any other text is read as an ISO date.
    const QString travelling = QStringLiteral("dd-MM-yyyy");
    // The parse only selects the overload: "31-05-1990" takes the first, "1990-05-31" the second.
    // An impossible day such as "31-02-1990" is not valid either and also goes to the second.
    const QString age = QDate::fromString(birthdate, travelling).isValid()
        ? formatAgeFromBirthday(birthdate, travelling)
        : formatAgeFromBirthday(birthdate);
    return isolated(age + u' ' + S::current().userYears());
}

bool isPendingForSignedInUser(const User &user)
{
    // Both comparisons are exact, so a status of "Pending" with a capital does not match.
    return text(user.userPersonalTrainerName) == text(globalCurrentUser.userUsername) &&
           text(user.userStatusPersonalTrainer) == QLatin1String("pending");
}

// pending_ is computed from user_, not from the parameter, which has been moved from by then. This
// relies on user_ being declared before pending_ in the class.
MemberCard::MemberCard(User user, QWidget *parent)
    : QWidget(parent), user_(std::move(user)), pending_(isPendingForSignedInUser(user_))
{
    setObjectName(QStringLiteral("memberCard"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text(user_.userUsername));
    makeKeyboardTappable(this, [this] { Q_EMIT tapped(); }, radius_);
}

QColor MemberCard::fillColor() const
{
    const ColorScheme &scheme = currentTheme().scheme;
    // A scheme may come without a valid tertiary colour. Secondary at half opacity then still
    // stands out from the 5 % of an ordinary card.
    if (pending_)
        return colorWithOpacity(scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary, 0.5);
    return colorWithOpacity(scheme.secondary, 0.05);
}

void MemberCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme &scheme = currentTheme().scheme;
    painter.setPen(QPen(colorWithOpacity(scheme.inverseSurface, 0.3), 1));
    painter.setBrush(fillColor());
    // The one pixel pen is centred on the path, so the half pixel inset keeps the whole stroke
    // inside: on a card 100 wide it covers 0 to 100.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
}

void MemberCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Dragging off the card before letting go cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
    // This still uses the card after tapped() was sent, so a directly connected slot must not
    // delete the card; deleteLater is the way to do that.
    QWidget::mouseReleaseEvent(event);
}

MemberListCard::MemberListCard(User user, std::function<void()> onUpdate, QWidget *parent)
    : MemberCard(std::move(user), parent)
{
    setObjectName(QStringLiteral("memberListCard"));
    auto *row = new QHBoxLayout(this);
    row_ = row;
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(12);
    // this-> is needed here and below: the bare name means the constructor's parameter, which was
    // already moved into the base.
    avatar_ = customImageWidget(text(this->user().userAvatar), 8, this);
    avatar_->setAccessibleName(text(this->user().userUsername));
    avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(avatar_, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column_ = column;
    column->setSpacing(2);
    name_ = line(this);
    name_->setObjectName(QStringLiteral("memberName"));
    name_->setProperty(style::kRole, "titleMedium");
    name_->setText(isolated(text(this->user().userUsername)));
    column->addWidget(name_);
    // Takes the member pointers by reference because it creates the labels and stores them. Both
    // labels are made even when their texts are empty, so the text accessors need no null test.
    const auto pair = [&](ElidedLabel *&left, ElidedLabel *&right, const QString &leftText, const QString &rightText) {
        auto *values = new QHBoxLayout;
        values->setSpacing(8);
        left = line(this);
        left->setText(leftText);
        right = line(this);
        right->setText(rightText);
        // At the far end, as wide as its text when there is room.
        right->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        values->addWidget(left, 1);
        values->addWidget(right, 0);
        column->addLayout(values);
    };
    pair(sex_, height_, text(this->user().userSex), memberHeightText(this->user()));
    pair(age_, weight_, memberAgeText(this->user()), memberWeightText(this->user()));
    // Takes up spare height so that the lines stay together at the top.
    column->addStretch(1);
    row->addLayout(column, 1);

    if (onUpdate) {
        // Without a callback menu_ stays null, so users of menu() have to test it. Unlike the
        // avatar and labels, the menu keeps its mouse events.
        menu_ = new UserPopupMenu(this->user(), false, std::move(onUpdate), this);
        row->addWidget(menu_, 0, Qt::AlignVCenter);
    }
}

QString MemberListCard::nameText() const
{
    return name_->text();
}

QString MemberListCard::sexText() const
{
    return sex_->text();
}

QString MemberListCard::heightText() const
{
    return height_->text();
}

QString MemberListCard::ageText() const
{
    return age_->text();
}

QString MemberListCard::weightText() const
{
    return weight_->text();
}

void MemberListCard::resizeEvent(QResizeEvent *event)
{
    // A card 76 high gives a side of 60. The lower bound keeps the size positive when the card is
    // no taller than its padding.
    const int side = std::max(1, height() - 2 * kPadding);
    if (avatar_->width() != side || avatar_->height() != side)
        avatar_->setFixedSize(side, side);
    // A short cell gives up padding before the lines lose their descenders.
    const int lines = column_->minimumSize().height();
    const int vertical = std::clamp((height() - lines) / 2, 0, kPadding);
    const QMargins margins = row_->contentsMargins();
    // Setting margins invalidates the layout, so it is done only on a real change.
    if (margins.top() != vertical || margins.bottom() != vertical)
        row_->setContentsMargins(kPadding, vertical, kPadding, vertical);
    MemberCard::resizeEvent(event);
}

MemberGridCard::MemberGridCard(User user, QWidget *parent) : MemberCard(std::move(user), parent)
{
    setObjectName(QStringLiteral("memberGridCard"));
    avatar_ = customImageWidget(text(this->user().userAvatar), 100, this);
    avatar_->setAccessibleName(text(this->user().userUsername));
    avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The painted name may be cut off, so the tooltip carries it in full.
    setToolTip(text(this->user().userUsername));
}

QString MemberGridCard::nameText() const
{
    return text(user().userUsername);
}

QRect MemberGridCard::nameRect() const
{
    QFont font = this->font();
    // Size and weight must match the font set in paintEvent, or the box is measured for other text
    // than is drawn in it.
    font.setPixelSize(10);
    font.setBold(true);
    // The line is as tall as the font's whole box: a low underscore still shows.
    const QFontMetrics metrics(font);
    return QRect(kPadding / 2, kPadding / 2, width() - kPadding, metrics.ascent() + metrics.descent() + 2);
}

void MemberGridCard::paintEvent(QPaintEvent *event)
{
    // Background first, since the name goes on top. The base's painter has ended when this
    // returns, which matters because a widget can have only one active painter.
    MemberCard::paintEvent(event);
    QPainter painter(this);
    QFont font = this->font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(currentTheme().scheme.onSurface);
    const QRect area = nameRect();
    drawShownLine(painter, area, Qt::AlignCenter, QFontMetrics(font).elidedText(nameText(), Qt::ElideRight, area.width()),
                  layoutDirection());
}

void MemberGridCard::resizeEvent(QResizeEvent *event)
{
    // The avatar centred in a square that fills the rest of the cell.
    const QRect name = nameRect();
    // For a cell of 100 by 120 with a name box 15 high, bottom() is 18, so the rest starts at 22
    // and measures 92 by 94; the side is then 92.
    const QRect rest(kPadding / 2, name.bottom() + 4, width() - kPadding, height() - name.bottom() - 4 - kPadding / 2);
    const int side = std::max(1, std::min(rest.width(), rest.height()));
    // center() rounds down for an even width, which the + 1 makes up for: a rest from 4 to 95 has
    // its centre at 49, and 49 - 46 + 1 is 4 again.
    avatar_->setGeometry(QRect(rest.center().x() - side / 2 + 1, rest.top() + (rest.height() - side) / 2, side, side));
    MemberCard::resizeEvent(event);
}

} // namespace trevalo
