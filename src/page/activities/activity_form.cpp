/*
 * Shows an activity record and lets it be edited: load copies a record into the widgets, validate
 * marks what is missing or wrong, and applyTo writes the widgets' values over a copy of a record.
 * Date, start and end are read-only fields filled by choosers, which eventFilter opens; the others
 * are typed. The end depends on the start: picking a start clears it, and it is enabled only in
 * edit mode with a start present. The date is kept twice, as plain text in dateText_ for checking
 * and saving, and formatted in its field for reading.
 */
#include "page/activities/activity_form.h"

#include "controller/clock.h"
#include "controller/detached.h"
#include "controller/formatting.h"
#include "generated/l10n.h"
#include "styles/app_theme.h"
#include "styles/contrast.h"
#include "widget/kit/choosers.h"
#include "widget/kit/display_support.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/input_limit.h"
#include "widget/kit/outlined_field.h"
#include "widget/kit/language_follower.h"
#include "widget/kit/radio_role.h"

#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <memory>

namespace trevalo {

namespace {

// The pickers write times in this form and the end-time check parses them with it, so both sides
// must change together.
const QString kTimeFormat = QStringLiteral("HH:mm");
const QString kFormDateFormat = QStringLiteral("dd-MM-yyyy");
constexpr int kMinimumMinutes = 5;

// "Users (3/10)", the count set apart for display.
QString signUpsHeading(qsizetype signUps, qint64 capacity)
{
    return S::current().activityFieldUsers() + QStringLiteral(" (") +
           isolated(QStringLiteral("%1/%2").arg(signUps).arg(capacity)) + u')';
}

// The state colours: the same in both themes.
QColor activeColor()
{
    return QColor(0x2E, 0x7D, 0x32);
}

QColor inactiveColor()
{
    return QColor(0xC6, 0x28, 0x28);
}

// A filled circle in the state's colour.
class StateDot : public QWidget {
public:
    StateDot(QWidget *parent) : QWidget(parent) { setFixedSize(30, 30); }
    void setActive(bool active)
    {
        active_ = active;
        update();
    }
    bool active() const { return active_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(active_ ? activeColor() : inactiveColor());
        p.drawEllipse(QRectF(rect()));
    }

private:
    bool active_ = true;
};

// Plain text matters for the sign-up names: a name holding "<b>" is shown as typed and not read as
// markup.
QLabel *plainLabel(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// Gives the message for the end field, or an empty string when nothing is wrong. Both times count
// as the same day: 10:00 to 10:05 passes, 10:00 to 10:04 is 240 seconds against the required 300
// and is too short, and 23:30 to 00:15 is before the start.
QString activityEndTimeError(const QString &start, const QString &end)
{
    const S &s = S::current();
    if (end.isEmpty())
        return s.activityFieldError();
    // A missing start is reported at the start field by validate, so the end field stays quiet.
    if (start.isEmpty())
        return {};
    const QTime from = QTime::fromString(start, kTimeFormat);
    const QTime to = QTime::fromString(end, kTimeFormat);
    if (!from.isValid() || !to.isValid())
        return s.activityFieldError();
    // Must come before the length check: a negative span is also under five minutes and would get
    // the wrong message.
    if (to < from)
        return s.activityEndTimeBeforeStartError();
    if (from.secsTo(to) < kMinimumMinutes * 60)
        return s.durationMinActivityError();
    return {};
}

// Proposes one hour after the start, wrapping at midnight: 10:20 gives 11:20 and 23:30 gives
// 00:30. The start must be valid, which pickEnd checks beforehand.
QTime activityEndPickerStart(const QTime &start)
{
    return QTime((start.hour() + 1) % 24, start.minute());
}

// Builds the widgets once, from top to bottom, and leaves the form in view mode. Records come in
// later through load, which may run many times on the same widgets.
ActivityForm::ActivityForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("activityForm"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Id and responsible.
    idRow_ = new QWidget(this);
    idRow_->setObjectName(QStringLiteral("activityIdRow"));
    auto *idLayout = new QHBoxLayout(idRow_);
    idLayout->setContentsMargins(0, 0, 0, 0);
    idLayout->setSpacing(16);
    id_ = new OutlinedLineEdit(idRow_);
    id_->setObjectName(QStringLiteral("activityId"));
    translate(id_, &OutlinedLineEdit::setLabel, &S::activityFieldID);
    id_->setReadOnly(true);
    responsible_ = new OutlinedLineEdit(idRow_);
    responsible_->setObjectName(QStringLiteral("activityResponsible"));
    translate(responsible_, &OutlinedLineEdit::setLabel, &S::activityFieldResponsible);
    responsible_->setLeadingIcon(QStringLiteral("person"));
    responsible_->setReadOnly(true);
    // These two are not part of focusChain, so setEditing does not switch them and they stay
    // disabled in edit mode too.
    id_->setEnabled(false);
    responsible_->setEnabled(false);
    idLayout->addWidget(id_, 1);
    idLayout->addWidget(responsible_, 2);
    column->addWidget(idRow_);
    column->addSpacing(16);

    // State: toggles in edit mode, a dot in view mode.
    auto *stateRow = new QHBoxLayout;
    stateRow->setSpacing(16);
    auto *stateLabel = plainLabel(QString(), "activityStateLabel", this);
    translate(stateLabel, &QLabel::setText, &S::activityStateLabel);
    stateLabel->setProperty("role", QStringLiteral("titleMedium"));
    stateRow->addWidget(stateLabel);
    dot_ = new StateDot(this);
    dot_->setObjectName(QStringLiteral("activityStateDot"));
    stateRow->addWidget(dot_);
    stateRow->addStretch(1);
    column->addLayout(stateRow);
    column->addSpacing(8);
    toggles_ = new QWidget(this);
    toggles_->setObjectName(QStringLiteral("activityStateToggles"));
    auto *toggleRow = new QHBoxLayout(toggles_);
    toggleRow->setContentsMargins(0, 0, 0, 0);
    toggleRow->setSpacing(10);
    activeButton_ = new QPushButton(toggles_);
    activeButton_->setObjectName(QStringLiteral("activityStateActive"));
    translate(activeButton_, &QAbstractButton::setText, &S::activityStateActive);
    inactiveButton_ = new QPushButton(toggles_);
    translate(inactiveButton_, &QAbstractButton::setText, &S::activityStateInactive);
    inactiveButton_->setObjectName(QStringLiteral("activityStateInactive"));
    for (QPushButton *button : {activeButton_, inactiveButton_}) {
        button->setCheckable(true);
        readAsRadioButton(button);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(48);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        toggleRow->addWidget(button, 1);
    }
    // A click on a checkable button flips it by itself. setActive then sets both buttons from the
    // state, so clicking the chosen one again cannot leave neither checked.
    connect(activeButton_, &QPushButton::clicked, this, [this] { setActive(true); });
    connect(inactiveButton_, &QPushButton::clicked, this, [this] { setActive(false); });
    column->addWidget(toggles_);
    column->addSpacing(16);

    name_ = addLine(column, "activityName", &S::activityFieldName, QStringLiteral("edit"), 30);
    column->addSpacing(16);

    description_ = new OutlinedTextEdit(this);
    description_->setObjectName(QStringLiteral("activityDescription"));
    translate(description_, &OutlinedTextEdit::setLabel, &S::activityFieldDescription);
    description_->setLeadingIcon(QStringLiteral("description"));
    description_->setMaxLength(1000);
    description_->setMaxLines(10);
    description_->setTabChangesFocus(true);
    column->addWidget(description_);
    addError(column, description_);
    // Typing something takes the error away at once; emptying the field does not bring one up
    // until validate runs.
    connect(description_, &OutlinedTextEdit::plainTextChanged, this, [this](const QString &text) {
        if (!text.isEmpty())
            setFieldError(description_, errorOf(description_), QString());
    });
    column->addSpacing(16);

    place_ = addLine(column, "activityPlace", &S::activityFieldLocation, QStringLiteral("place"), 50);
    column->addSpacing(16);
    date_ = addLine(column, "activityDate", &S::activityFieldDate, QStringLiteral("calendar"), -1);
    column->addSpacing(16);
    start_ = addLine(column, "activityStart", &S::activityFieldStartHour, QStringLiteral("schedule"), -1);
    column->addSpacing(16);
    end_ = addLine(column, "activityEnd", &S::activityFieldEndHour, QStringLiteral("schedule"), -1);
    column->addSpacing(16);
    // No text can be typed here. The event filter turns clicks and the space key into a chooser,
    // and the choosers supply the text in the form the checks expect.
    for (OutlinedLineEdit *picked : {date_, start_, end_}) {
        picked->setReadOnly(true);
        picked->setCursor(Qt::PointingHandCursor);
        picked->installEventFilter(this);
    }
    advance_ = addLine(column, "activityAdvance", &S::activityFieldAdvance, QStringLiteral("timer"), 3,
                       &S::textHours);
    column->addSpacing(16);
    capacity_ = addLine(column, "activityCapacity", &S::activityFieldCapacity, QStringLiteral("person"), 3,
                        &S::textPersons);
    for (OutlinedLineEdit *number : {advance_, capacity_}) {
        // addLine has installed the limit of three characters on these two, and the pattern is
        // added to that same limit. Typed numbers therefore end at 999. The pattern also accepts
        // an empty field, which validate reports.
        InputLimit::of(number)->allowOnly(QStringLiteral("\\d*"));
        number->setInputMethodHints(Qt::ImhDigitsOnly);
    }
    column->addSpacing(16);

    // Sign-ups.
    signUps_ = new QWidget(this);
    signUps_->setObjectName(QStringLiteral("activitySignUps"));
    auto *signUpColumn = new QVBoxLayout(signUps_);
    signUpColumn->setContentsMargins(0, 0, 0, 0);
    signUpColumn->setSpacing(4);
    signUpsTitle_ = plainLabel(QString(), "activitySignUpsTitle", signUps_);
    QFont bold = signUpsTitle_->font();
    bold.setBold(true);
    signUpsTitle_->setFont(bold);
    signUpsNames_ = plainLabel(QString(), "activitySignUpsNames", signUps_);
    signUpsNames_->setWordWrap(true);
    signUpColumn->addWidget(signUpsTitle_);
    // What depends on the language is said anew from what was loaded.
    followLanguage(signUpsTitle_, [this] {
        signUpsTitle_->setText(signUpsHeading(loadedSignUps_, loadedCapacity_));
    });
    signUpColumn->addWidget(signUpsNames_);
    column->addWidget(signUps_);
    column->addSpacing(16);

    // A fixed place in the column for the creation date, whose label load deletes and makes anew.
    // Without the host, the new label would need its position worked out each time.
    createdHost_ = new QWidget(this);
    auto *createdColumn = new QVBoxLayout(createdHost_);
    createdColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(createdHost_);
    // Formatted dates cannot be translated from the text on display, so a change of language
    // formats both again from the stored values. The cast holds because load puts nothing but a
    // SchemeText into created_.
    followLanguage(createdHost_, [this] {
        if (created_)
            static_cast<SchemeText *>(created_.data())->setText(isolated(formatDate(loadedCreated_)));
        if (!dateText_.isEmpty())
            date_->setText(formatDate(dateText_));
    });

    // The submit key walks the fields; the last one lets go of the focus.
    const QList<QWidget *> chain = focusChain();
    // The pairs are linked from front to back because setTabOrder moves the second widget behind
    // the first; in another order, a later call could undo an earlier link.
    for (int i = 0; i + 1 < chain.size(); ++i)
        setTabOrder(chain.at(i), chain.at(i + 1));
    for (OutlinedLineEdit *line : {name_, place_, advance_, capacity_})
        connect(line, &QLineEdit::returnPressed, this, [this, line] { focusAfter(line); });

    updateStateLook();
    // Needs the fields, the toggles and the dot to exist, and disables the fields that were
    // created enabled.
    setEditing(false);
}

// Makes one labelled line with its error label below and, when a suffix is given, a unit beside
// it. A maxLength of -1 means no limit and no clearing of the error on typing; the date and time
// fields use it, as their pickers set or clear the error themselves.
OutlinedLineEdit *ActivityForm::addLine(QVBoxLayout *column, const char *name, Message label, const QString &icon,
                                        int maxLength, Message suffix)
{
    auto *field = new OutlinedLineEdit(this);
    field->setObjectName(QLatin1String(name));
    translate(field, &OutlinedLineEdit::setLabel, label);
    field->setLeadingIcon(icon);
    if (maxLength > 0)
        InputLimit::install(field, maxLength);
    if (!suffix) {
        column->addWidget(field);
    } else {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(field, 1);
        auto *unit = plainLabel(QString(), "", this);
        translate(unit, &QLabel::setText, suffix);
        unit->setObjectName(QLatin1String(name) + QStringLiteral("Suffix"));
        row->addWidget(unit);
        column->addLayout(row);
    }
    addError(column, field);
    if (maxLength > 0) {
        // textEdited reports the user's typing but not setText, so filling the form from a record
        // does not pass through here.
        connect(field, &QLineEdit::textEdited, this, [this, field](const QString &text) {
            if (!text.isEmpty())
                setFieldError(field, errorOf(field), QString());
        });
    }
    return field;
}

// The field needs its object name before this call, because the label's name is made from it:
// activityName gives activityNameError. The pair stored here is what errorOf and clearErrors work
// from.
void ActivityForm::addError(QVBoxLayout *column, QWidget *field)
{
    QLabel *error = fieldErrorLabel(field->objectName() + QStringLiteral("Error"), this);
    column->addWidget(error);
    errors_.append({field, error});
}

// Null for a field that was not registered through addError, such as id_ or responsible_.
QLabel *ActivityForm::errorOf(const QWidget *field) const
{
    for (const auto &[owner, label] : errors_)
        if (owner == field)
            return label;
    return nullptr;
}

// Sets the order for the tab and submit keys, and is also the list of fields that setEditing
// enables and disables. An input added to the form has to be added here to follow the edit mode.
QList<QWidget *> ActivityForm::focusChain() const
{
    return {name_, description_, place_, date_, start_, end_, advance_, capacity_};
}

// Skips disabled fields: leaving start_ while no start is set passes over the disabled end_ and
// lands on advance_. With no enabled field left, the focus is dropped.
void ActivityForm::focusAfter(QWidget *field)
{
    const QList<QWidget *> chain = focusChain();
    const int at = int(chain.indexOf(field));
    for (int i = at + 1; i < chain.size(); ++i) {
        if (chain.at(i)->isEnabled()) {
            chain.at(i)->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    field->clearFocus();
}

void ActivityForm::load(const Actividad &record)
{
    // An id of 0 marks a record that has not been stored yet; its id row and sign-ups are hidden.
    const bool stored = record.idActividad != 0;
    idRow_->setVisible(stored);
    id_->setText(QString::number(record.idActividad));
    responsible_->setText(record.authorUsername);
    // Any value other than 1 shows as inactive, and applyTo then writes it back as 0.
    setActive(record.activo == 1);

    name_->setText(record.nombreActividad);
    description_->setText(record.descripcion);
    place_->setText(record.ubicacion);
    QString date;
    try {
        date = formatDateFromDB(record.fecha);
    } catch (const DateFormatError &) {
        // An unreadable date shows empty; saving asks for one.
    }
    setDateText(date);
    start_->setText(record.horaInicio);
    end_->setText(record.horaFin);
    advance_->setText(QString::number(record.antelacion));
    capacity_->setText(QString::number(record.aforo));

    signUps_->setVisible(stored);
    // Kept beside the label because the heading is put together again from both numbers when the
    // language changes. It shows the loaded capacity, not one being typed.
    loadedSignUps_ = record.usuariosInscritos.size();
    loadedCapacity_ = record.aforo;
    signUpsTitle_->setText(signUpsHeading(loadedSignUps_, loadedCapacity_));
    QStringList names;
    for (const QString &name : record.usuariosInscritos)
        names << isolated(name);
    signUpsNames_->setText(names.join(QStringLiteral(", ")));
    signUpsNames_->setVisible(!record.usuariosInscritos.isEmpty());

    // The label of an earlier record is deleted first. Otherwise a second load would add another
    // one below it, and a record without a creation date would go on showing the old one.
    if (created_) {
        createdHost_->layout()->removeWidget(created_);
        delete created_.data();
    }
    loadedCreated_ = record.fechaCreacion;
    if (!record.fechaCreacion.isEmpty()) {
        auto *created = new SchemeText(isolated(formatDate(record.fechaCreacion)),
                                       {.pixelSize = 12,
                                        .color = [](const WidgetColors &) { return currentTheme().mutedText; }},
                                       createdHost_);
        created->setObjectName(QStringLiteral("activityCreated"));
        createdHost_->layout()->addWidget(created);
        created_ = created;
    }
    // Messages left from the earlier values do not apply to the new ones, and the new start text
    // decides whether the end can be edited.
    clearErrors();
    updateEndEnabled();
}

// Sets the stored date and the field together. validate and applyTo read dateText_, so writing to
// the field alone would show a date that is not saved.
void ActivityForm::setDateText(const QString &text)
{
    dateText_ = text;
    date_->setText(text.isEmpty() ? QString() : formatDate(text));
}

void ActivityForm::setActive(bool active)
{
    active_ = active;
    updateStateLook();
}

// Brings the buttons, the dot and the colours in line with active_. Both buttons share one style
// sheet, so while the activity is active even the inactive button has the active colour on its
// border and text.
void ActivityForm::updateStateLook()
{
    activeButton_->setChecked(active_);
    inactiveButton_->setChecked(!active_);
    static_cast<StateDot *>(dot_)->setActive(active_);
    const QColor state = active_ ? activeColor() : inactiveColor();
    // The unchecked one's text lies on the surface: at a lightness that reads there.
    const QString text = readableOn(state, {currentTheme().scheme.surface}, kTextContrast).name();
    // %1 is the state's colour, for the border and the checked background; %2 is the adjusted text
    // colour for the unchecked button.
    const QString sheet = QStringLiteral("QPushButton { background: transparent; color: %2; border: 2px solid %1; "
                                         "border-radius: 8px; padding: 4px 8px; }"
                                         "QPushButton:checked { background: %1; color: white; }")
                              .arg(state.name(), text);
    toggles_->setStyleSheet(sheet);
}

// Switches between toggles and dot and enables or disables the inputs. Leaving edit mode also
// clears the error messages.
void ActivityForm::setEditing(bool editing)
{
    editing_ = editing;
    toggles_->setVisible(editing);
    dot_->setVisible(!editing);
    for (QWidget *field : focusChain())
        field->setEnabled(editing);
    // Must follow the loop, which has just enabled end_ along with the rest; this disables it
    // again when there is no start.
    updateEndEnabled();
    if (!editing)
        clearErrors();
}

void ActivityForm::updateEndEnabled()
{
    end_->setEnabled(editing_ && !start_->text().isEmpty());
}

void ActivityForm::clearErrors()
{
    for (const auto &[field, label] : errors_)
        setFieldError(field, label, QString());
}

// Runs every check even after one has failed, so that all the problems show at once. Fields that
// pass have their old message cleared on the way.
bool ActivityForm::validate()
{
    const S &s = S::current();
    bool ok = true;
    auto check = [&](QWidget *field, const QString &message) {
        setFieldError(field, errorOf(field), message);
        ok = ok && message.isEmpty();
    };
    auto required = [&](const QString &text) { return text.isEmpty() ? s.activityFieldError() : QString(); };
    check(name_, required(name_->text()));
    check(description_, required(description_->text()));
    check(place_, required(place_->text()));
    // Looks at the stored text and not at the field, since the stored text is what applyTo
    // converts.
    check(date_, required(dateText_));
    check(start_, required(start_->text()));
    check(end_, activityEndTimeError(start_->text(), end_->text()));
    check(advance_, required(advance_->text()));
    check(capacity_, required(capacity_->text()));
    return ok;
}

// Text that is not a number, including an empty field, gives 0.
qint64 ActivityForm::capacity() const
{
    return capacity_->text().toLongLong();
}

// Works on its own copy, so whatever the form does not edit, such as the id, the author and the
// sign-ups, comes back as it was passed in. Call validate first: an empty number would be written
// as 0.
Actividad ActivityForm::applyTo(Actividad record) const
{
    record.nombreActividad = name_->text();
    record.descripcion = description_->text();
    record.ubicacion = place_->text();
    try {
        record.fecha = formatDateToDB(dateText_);
    } catch (const DateFormatError &) {
        // Kept as it was; validation does not let an empty date through.
    }
    record.horaInicio = start_->text();
    record.horaFin = end_->text();
    record.antelacion = advance_->text().toLongLong();
    record.aforo = capacity();
    record.activo = active_ ? 1 : 0;
    return record;
}

// Waits for the chooser without blocking, so the form may be destroyed or leave edit mode in the
// meantime. Nothing is changed when the choice is cancelled.
QCoro::Task<> ActivityForm::pickDate()
{
    // A shared copy keeps the chooser alive through the wait, whatever happens to the registered
    // one.
    const std::shared_ptr<DateChooser> chooser = choosers().date;
    if (!editing_ || !chooser)
        co_return;
    QPointer<ActivityForm> self(this);
    const QDate today = wallClockNow().date();
    QCoro::Task<std::optional<QDate>> choosing = chooser->chooseDate(this, today.addDays(1), today, today.addYears(1),
                                                                               userFirstDayOfWeek());
    const std::optional<QDate> picked = co_await std::move(choosing);
    // self is tested first because reading editing_ on a destroyed form would be invalid. editing_
    // is tested again as it may have changed during the wait.
    if (!self || !picked || !picked->isValid() || !editing_)
        co_return;
    setDateText(picked->toString(kFormDateFormat));
    setFieldError(date_, errorOf(date_), QString());
}

QCoro::Task<> ActivityForm::pickStart()
{
    const std::shared_ptr<TimeChooser> chooser = choosers().time;
    if (!editing_ || !chooser)
        co_return;
    QPointer<ActivityForm> self(this);
    const QTime now = wallClockNow().time();
    // Only hours and minutes are passed on, matching the precision of the stored text.
    QCoro::Task<std::optional<QTime>> choosing = chooser->chooseTime(this, QTime(now.hour(), now.minute()));
    const std::optional<QTime> picked = co_await std::move(choosing);
    if (!self || !picked || !picked->isValid() || !editing_)
        co_return;
    start_->setText(picked->toString(kTimeFormat));
    // The end goes even if it would still fit: with 10:00 to 11:00, picking 09:30 leaves the end
    // empty. It has to be picked again against the new start.
    end_->clear();
    setFieldError(start_, errorOf(start_), QString());
    updateEndEnabled();
}

// Also stops when the start is empty or cannot be parsed, since the proposed time is worked out
// from it.
QCoro::Task<> ActivityForm::pickEnd()
{
    const std::shared_ptr<TimeChooser> chooser = choosers().time;
    const QTime start = QTime::fromString(start_->text(), kTimeFormat);
    if (!editing_ || !chooser || !start.isValid())
        co_return;
    QPointer<ActivityForm> self(this);
    QCoro::Task<std::optional<QTime>> choosing = chooser->chooseTime(this, activityEndPickerStart(start));
    const std::optional<QTime> picked = co_await std::move(choosing);
    if (!self || !picked || !picked->isValid() || !editing_)
        co_return;
    end_->setText(picked->toString(kTimeFormat));
    // The time stays in the field even when it is wrong, with the reason shown at once: after a
    // start of 10:00, picking 10:03 brings up the minimum-duration message.
    setFieldError(end_, errorOf(end_), activityEndTimeError(start_->text(), end_->text()));
}

// Makes the three read-only fields act like buttons: a mouse release or the space key opens the
// chooser. Disabled fields are left alone, so nothing opens in view mode, nor for the end before
// there is a start.
bool ActivityForm::eventFilter(QObject *watched, QEvent *event)
{
    auto *field = qobject_cast<QWidget *>(watched);
    const bool picker = field == date_ || field == start_ || field == end_;
    if (picker && field->isEnabled()) {
        bool open = event->type() == QEvent::MouseButtonRelease;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Return moves on to the next field, as it does in the typed lines, and does not open
            // the chooser. Returning true keeps the field from handling the key as well.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                focusAfter(field);
                return true;
            }
            open = key == Qt::Key_Space;
        }
        if (open) {
            // The pickers are coroutines and this function has to answer at once, so they are
            // started detached and finish later.
            if (field == date_)
                startDetached(pickDate(), "Picking the date");
            else if (field == start_)
                startDetached(pickStart(), "Picking the start time");
            else
                startDetached(pickEnd(), "Picking the end time");
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace trevalo
