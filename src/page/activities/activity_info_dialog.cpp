/*
 * Builds the content of an activity's detail sheet and holds the rules that decide what a user
 * gets to see there. Free functions work out the deadline, the member's controls and the kind of
 * view from the record, the user and the clock; rebuild() turns their answers into widgets.
 * Changes are not patched into existing widgets: the record or the status in d is changed first,
 * then the whole content is thrown away and made again. Buttons start coroutine flows, which
 * change that shared state and come back through updateActivity(), while saves from an editor come
 * back through takeSaved().
 */
#include "page/activities/activity_info_dialog.h"

#include "controller/clock.h"
#include "controller/detached.h"
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "page/activities/activity_info_parts.h"
#include "page/activities/activity_popup_menu.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "styles/focus_visibility.h"
#include "widget/kit/accessible_roles.h"
#include "widget/kit/avatar_widget.h"
#include "widget/kit/display_support.h"
#include "widget/kit/language_follower.h"
#include "widget/kit/reading_margins.h"
#include "widget/kit/scroll_wheel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace trevalo {

using namespace activity_sheet;

namespace {

constexpr int kPictureHeight = 50;

// Compared with the stored estado, so it must not be translated.
const QString kPaid = QStringLiteral("Pagado");

SchemeText *text(const QString &value, SchemeText::Style style, const char *name, QWidget *parent)
{
    auto *label = new SchemeText(value, std::move(style), parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QWidget *picture(const char *path, const char *name, QWidget *parent)
{
    const QString file = QString::fromLatin1(path);
    auto *icon = new TintedSvgIcon(file, svgSizeForHeight(file, kPictureHeight),
                                   [](const WidgetColors &c) { return c.onSurface; }, parent);
    icon->setObjectName(QLatin1String(name));
    return icon;
}

QWidget *icon(const char *iconName, const char *name, QWidget *parent)
{
    auto *view = new IconView(themedIcon(QString::fromLatin1(iconName)), kPictureHeight, parent);
    view->setObjectName(QLatin1String(name));
    return view;
}

// The sign-up states as stored, with their labels, in the drop-down's order.
std::vector<std::pair<QString, QString>> signUpStates()
{
    // Built on each call, so the labels are those of the language in use at the rebuild. The first
    // of each pair is the value kept in the record and stays the same in every language.
    const S &s = S::current();
    return {{QStringLiteral("Apuntado"), s.inscriptionInscribed()},
            {kPaid, s.inscriptionPaid()},
            {QStringLiteral("Cancelado"), s.inscriptionCanceled()}};
}

} // namespace

std::optional<QDateTime> signUpDeadline(const Actividad &actividad)
{
    // formatDateFromDB() throws on a date it cannot read; that becomes an empty result, which the
    // callers treat as closed sign-up.
    QString day;
    try {
        day = formatDateFromDB(actividad.fecha);
    } catch (const DateFormatError &) {
        return std::nullopt;
    }
    // The text has to match the pattern in full: "18:00" is read, with spaces around it trimmed,
    // while "18:00:00" or an empty start gives an invalid time and so no deadline.
    const QDateTime start =
        QDateTime::fromString(day + u' ' + actividad.horaInicio.trimmed(), QStringLiteral("dd-MM-yyyy HH:mm"));
    if (!start.isValid())
        return std::nullopt;
    // antelacion is in hours: a start at 18:00 with an advance of 2 goes back 7200 seconds and
    // closes at 16:00. An advance of 0 closes at the start itself.
    return start.addSecs(-actividad.antelacion * 3600);
}

// Looks in usuariosInscritos and not in inscripciones, so code that removes a sign-up has to
// update both lists. The match is exact, upper and lower case included.
bool isSignedUp(const Actividad &actividad, const QString &username)
{
    return actividad.usuariosInscritos.contains(username);
}

SignUpControls signUpControls(const Actividad &actividad, const QString &username, const QDateTime &now)
{
    const std::optional<QDateTime> deadline = signUpDeadline(actividad);
    // Strictly before: with a deadline of 16:00, 15:59:59 is open and 16:00:00 is closed.
    const bool open = deadline && now < *deadline;
    const bool enrolled = isSignedUp(actividad, username);
    // Being enrolled is settled before the capacity is looked at, so a full activity still offers
    // its members the leave button while sign-up is open.
    if (enrolled)
        return open ? SignUpControls::EnrolledLeave : SignUpControls::EnrolledOnly;
    // Each sign-up takes a place, whatever its state. With aforo 20, 19 sign-ups still give the
    // button and 20 do not; with aforo 0 there is no button at all.
    if (open && qint64(actividad.inscripciones.size()) < actividad.aforo)
        return SignUpControls::Enroll;
    return SignUpControls::None;
}

SheetView sheetView(const Actividad &actividad, bool isCoachView)
{
    // The caller's isCoachView is not enough by itself: without a signed-in trainer the view falls
    // back to Member. Who manages is asked of the menu class, so that rule is not repeated here.
    if (!isCoachView || !globalCurrentUser.isTrainer())
        return SheetView::Member;
    return ActivityPopupMenu::mayManage(actividad) ? SheetView::CoachManages : SheetView::CoachReadOnly;
}

ActivityInfoDialog::ActivityInfoDialog(Actividad actividad, bool isCoachView, std::function<void()> onReload,
                                       QWidget *parent)
    : QWidget(parent), d(std::make_unique<Private>())
{
    setObjectName(QStringLiteral("activityInfoDialog"));
    d->actividad = std::move(actividad);
    d->isCoachView = isCoachView;
    d->onReload = std::move(onReload);
    d->layout = new QVBoxLayout(this);
    d->layout->setContentsMargins(0, 0, 0, 0);
    // Last in the constructor, because rebuild() needs the record, the view and the layout set
    // above. The labels are plain strings fetched while building, so a change of language takes a
    // full rebuild.
    followLanguage(this, [this] { rebuild(); });
}

// Defined here because the header only declares Private, and unique_ptr needs the complete type to
// delete it.
ActivityInfoDialog::~ActivityInfoDialog() = default;

const Actividad &ActivityInfoDialog::actividad() const
{
    return d->actividad;
}

QString ActivityInfoDialog::statusMessage() const
{
    return d->statusMessage;
}

bool ActivityInfoDialog::statusIsSuccess() const
{
    return d->statusSuccess;
}

void ActivityInfoDialog::updateActivity()
{
    // The callback may be empty, and calling an empty std::function throws. Nothing is read back
    // from it: rebuild() shows d->actividad as it stands, so a flow has to change the record
    // before it comes here.
    if (d->onReload)
        d->onReload();
    rebuild();
}

void ActivityInfoDialog::takeSaved(const Actividad &saved)
{
    // Replaces the sign-ups too, so pointers and references into the old list end here. onReload
    // is not called; for the editor opened from the header, editorFlow() does that once it closes.
    d->actividad = saved;
    rebuild();
}

void ActivityInfoDialog::rebuild()
{
    const S &s = S::current();
    const Actividad &a = d->actividad;
    const SheetView view = sheetView(a, d->isCoachView);
    const bool coach = view != SheetView::Member;
    const bool manages = view == SheetView::CoachManages;
    const QString me = currentUserName();
    const bool enrolled = isSignedUp(a, me);
    const int count = int(a.inscripciones.size());
    const std::optional<QDateTime> deadline = signUpDeadline(a);
    // Without a deadline this is false, the same reading as in signUpControls().
    const bool open = deadline && wallClockNow() < *deadline;

    // The old content may be the sender of the signal that led here.
    if (d->content) {
        // Hidden at once because deleteLater() waits for the event loop; until then old and new
        // content would both be on show.
        d->content->hide();
        d->content->deleteLater();
    }
    auto *content = new QWidget(this);
    d->content = content;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // 1. Header card.
    auto *header = new ActivityHeaderCard(content);
    header->setObjectName(QStringLiteral("activityHeader"));
    header->setProperty(kPrimaryBar, true);
    header->setOnTap([this] { startDetached(editorFlow(), "Opening the activity editor"); });
    auto *headerRow = new QHBoxLayout(header);
    setReadingMargins(headerRow, 16, 16, 8, 16);
    headerRow->setSpacing(12);
    auto *dot = new ActiveDot(a.activo == 1, header);
    dot->setObjectName(QStringLiteral("activeDot"));
    headerRow->addWidget(dot, 0, Qt::AlignVCenter);
    auto *name = new ClampedText(a.nombreActividad, 2, header);
    name->setObjectName(QStringLiteral("activityName"));
    headerRow->addWidget(name, 1, Qt::AlignVCenter);
    if (enrolled) {
        // The primary colour is the card's own: the mark takes that of the name.
        auto *mark = new IconView(
            themedIcon(QStringLiteral("check"), [] { return currentTheme().scheme.primaryFixed; }), 30, header);
        mark->setObjectName(QStringLiteral("enrolledMark"));
        headerRow->addWidget(mark, 0, Qt::AlignVCenter);
    }
    if (coach) {
        auto *menu = new ActivityPopupMenu(this, a, false, d->onReload, header);
        menu->setObjectName(QStringLiteral("activityMenu"));
        // A save made from the menu comes back through takeSaved(), as one from the header's
        // editor does. Without this link the sheet would go on showing the old record.
        followSaves(menu, this, [this](const Actividad &saved) { takeSaved(saved); });
        headerRow->addWidget(menu, 0, Qt::AlignVCenter);
    }
    column->addWidget(header);

    // 2. Description.
    column->addWidget(text(a.descripcion, {.pixelSize = 16, .alignment = Qt::AlignJustify, .wrap = true},
                           "activityDescription", content));

    // 3. When and where; who and how many.
    auto *columns = new QHBoxLayout;
    columns->setSpacing(16);
    auto *left = new QVBoxLayout;
    left->setSpacing(6);
    left->addWidget(icon("schedule", "clockIcon", content), 0, Qt::AlignHCenter);
    left->addWidget(text(isolated(a.horaInicio + QStringLiteral(" - ") + a.horaFin),
                         {.pixelSize = 16, .alignment = Qt::AlignHCenter}, "activityTimes", content));
    left->addWidget(text(isolated(formatDate(a.fecha)), {.pixelSize = 16, .alignment = Qt::AlignHCenter},
                         "activityDate", content));
    left->addWidget(icon("place", "placeIcon", content), 0, Qt::AlignHCenter);
    left->addWidget(text(a.ubicacion, {.pixelSize = 16, .alignment = Qt::AlignHCenter, .wrap = true},
                         "activityPlace", content));
    left->addStretch(1);
    auto *right = new QVBoxLayout;
    right->setSpacing(6);
    QWidget *author = a.avatarAuthor.isEmpty() ? picture(":/assets/fitness/trainer.svg", "trainerPicture", content)
                                               : avatarWidget(a.avatarAuthor, content, a.authorUsername);
    if (!a.avatarAuthor.isEmpty())
        author->setObjectName(QStringLiteral("authorAvatar"));
    right->addWidget(author, 0, Qt::AlignHCenter);
    right->addWidget(text(isolated(a.authorUsername), {.pixelSize = 16, .alignment = Qt::AlignHCenter},
                          "activityAuthor", content));
    right->addWidget(picture(":/assets/fitness/customers.svg", "customersPicture", content), 0, Qt::AlignHCenter);
    // For 12 sign-ups in an activity for 20 this reads 12/20.
    right->addWidget(text(isolated(QString::number(count) + u'/' + QString::number(a.aforo)),
                          {.pixelSize = 16, .alignment = Qt::AlignHCenter}, "activityCount", content));
    right->addStretch(1);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    column->addLayout(columns);

    // 4. The deadline.
    auto *box = new TintedBox(content);
    box->setObjectName(QStringLiteral("deadlineBox"));
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(12, 10, 12, 10);
    boxColumn->setSpacing(4);
    // An unreadable deadline gets the closed label, and the line with the moment is then left out.
    boxColumn->addWidget(text(open ? s.activityFieldDateLimit() : s.activityFieldDateLimitClosed(),
                              {.pixelSize = 16, .bold = true, .alignment = Qt::AlignHCenter, .wrap = true},
                              "deadlineLabel", box));
    // Without a readable date and start there is no moment to show.
    if (deadline) {
        // formatDate() takes text, so the moment goes through its ISO form, which keeps the time
        // of day.
        boxColumn->addWidget(text(isolated(formatDate(deadline->toString(Qt::ISODate), true)),
                                  {.pixelSize = 16, .alignment = Qt::AlignHCenter}, "deadlineDate", box));
    }
    column->addWidget(box);

    // 5. The member's sign-up controls.
    if (!coach) {
        // Coaches get no sign-up controls, even when enrolled; the check mark in the header still
        // tells them.
        switch (signUpControls(a, me, wallClockNow())) {
        case SignUpControls::Enroll: {
            auto *button = new QPushButton(s.activityInscribedButton(), content);
            button->setObjectName(QStringLiteral("enrollButton"));
            // The flow is a coroutine, which a slot cannot await, so it is started detached.
            // Having this as context ends the connection together with the dialog.
            connect(button, &QPushButton::clicked, this,
                    [this] { startDetached(enrollmentFlow(true), "Enrolling in an activity"); });
            column->addWidget(button);
            break;
        }
        case SignUpControls::EnrolledLeave: {
            column->addWidget(text(s.activityInscribedText(), {.pixelSize = 16, .alignment = Qt::AlignHCenter},
                                   "enrolledText", content));
            auto *button = new QPushButton(s.activityUninscribedButton(), content);
            button->setObjectName(QStringLiteral("leaveButton"));
            button->setProperty(style::kVariant, "outlined");
            connect(button, &QPushButton::clicked, this,
                    [this] { startDetached(enrollmentFlow(false), "Leaving an activity"); });
            column->addWidget(button);
            break;
        }
        case SignUpControls::EnrolledOnly:
            column->addWidget(text(s.activityInscribedText(), {.pixelSize = 16, .alignment = Qt::AlignHCenter},
                                   "enrolledText", content));
            break;
        case SignUpControls::None:
            break;
        }
    }

    // 6. The outcome of the trainer's last action.
    if (!d->statusMessage.isEmpty()) {
        const bool success = d->statusSuccess;
        column->addWidget(text(d->statusMessage,
                               {.pixelSize = 14,
                                .alignment = Qt::AlignHCenter,
                                .wrap = true,
                                .color = [success](const WidgetColors &) {
                                    return success ? successText() : currentTheme().errorText;
                                }},
                               "statusMessage", content));
    }

    // 7. The trainer's list of sign-ups.
    if (coach) {
        auto *heading = new QHBoxLayout;
        heading->setSpacing(8);
        heading->addWidget(text(s.activityFieldUsers() + QStringLiteral(" (") +
                                    isolated(QString::number(count) + u'/' + QString::number(a.aforo)) + u')',
                                {.pixelSize = 18, .bold = true}, "signUpsHeading", content),
                           1);
        // Needed because std::all_of is true for an empty range: with no sign-ups the heading
        // would say that all have paid.
        if (count > 0) {
            const bool allPaid = std::all_of(a.inscripciones.begin(), a.inscripciones.end(),
                                             [](const Inscripcion &i) { return i.estado == kPaid; });
            // One unpaid sign-up is enough to bring back the button, and only for the activity's
            // manager; a coach who may only look then sees neither.
            if (allPaid) {
                heading->addWidget(text(s.inscriptionAllPaidTitle(), {.pixelSize = 16, .bold = true}, "allPaidText",
                                        content));
            } else if (manages) {
                auto *paid = new QPushButton(themedIcon(QStringLiteral("price_check")), s.inscriptionPaid(), content);
                paid->setObjectName(QStringLiteral("allPaidButton"));
                paid->setProperty(style::kVariant, "text");
                connect(paid, &QPushButton::clicked, this,
                        [this] { startDetached(allPaidFlow(), "Marking the sign-ups paid"); });
                heading->addWidget(paid);
            }
        }
        column->addLayout(heading);
        const auto states = signUpStates();
        for (int i = 0; i < count; ++i) {
            // A reference into the record, meant for this loop only. The handlers below copy the
            // username, as the list can change before they run.
            const Inscripcion &signUp = a.inscripciones[std::size_t(i)];
            auto *row = new QWidget(content);
            row->setObjectName(QStringLiteral("signUpRow"));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(8);
            line->addWidget(text(isolated(signUp.username), {.pixelSize = 16}, "signUpUser", row), 1);
            if (!manages) {
                // Another trainer's activity: its states are shown, not changed.
                const auto known = std::find_if(states.begin(), states.end(),
                                                [&](const auto &state) { return state.first == signUp.estado; });
                // A stored state outside the three known ones leaves the text empty.
                line->addWidget(text(known == states.end() ? QString() : known->second, {.pixelSize = 16},
                                     "signUpStateText", row));
                column->addWidget(row);
                continue;
            }
            auto *choice = new QComboBox(row);
            choice->setObjectName(QStringLiteral("signUpState"));
            // Read as the state of this user's sign-up.
            nameComboBox(choice, signUp.username);
            leaveWheelToPage(choice);
            // The label is for reading; the stored value goes along as item data and is what
            // stateFlow() gets, so no translated word ends up in the record.
            for (const auto &[stored, label] : states)
                choice->addItem(label, stored);
            // An unknown state makes findData() return -1, which leaves the box with nothing
            // selected instead of showing a wrong state.
            choice->setCurrentIndex(choice->findData(signUp.estado));
            // activated fires for the user's choice and not for setCurrentIndex(), so filling the
            // box starts no request. It also fires when the same entry is picked again.
            connect(choice, &QComboBox::activated, this, [this, choice, user = signUp.username](int index) {
                startDetached(stateFlow(user, choice->itemData(index).toString()), "Changing a sign-up's state");
            });
            line->addWidget(choice);
            auto *remove = new QToolButton(row);
            remove->setObjectName(QStringLiteral("removeSignUp"));
            remove->setAutoRaise(true);
            remove->setIcon(themedIcon(QStringLiteral("delete"), [] { return currentTheme().errorText; }));
            remove->setIconSize(QSize(24, 24));
            remove->setToolTip(s.dialogRecordDeleteTitle(s.inscriptionInscription()));
            remove->setAccessibleName(remove->toolTip());
            // The row stays until the backend agrees: removalFlow() asks first, and the rebuild at
            // its end is what takes the row away.
            connect(remove, &QToolButton::clicked, this, [this, user = signUp.username] {
                startDetached(removalFlow(user), "Removing a sign-up");
            });
            line->addWidget(remove);
            column->addWidget(row);
        }
    }

    // The old content may still be in this layout until it is deleted; being hidden, it takes no
    // room there.
    d->layout->addWidget(content);
    // Shown now, not on the layout's next turn: the sheet never shows a
    // frame without content.
    content->show();
}

} // namespace trevalo
