/*
 * Supplies the parts from which the sign-in, registration and recovery forms are built. AuthFrame
 * gives a page its scrollable column, into which the fields, message lines and buttons are put. A
 * CheckedField runs its check when validate is called and shows the resulting message;
 * focusFirstRefused reads those messages, so it belongs after the validation. Requests then go
 * through answerOrReport, which tells a refusal from a failed connection. Texts are looked up
 * through S::current() when needed, so labels and shown messages can be renewed when the language
 * changes.
 */
#include "page/login/auth_form.h"

#include "controller/detached.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "routes/navigator.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "styles/focus_mark.h"
#include "widget/kit/announce.h"
#include "widget/kit/circular_progress.h"
#include "widget/kit/focus_scope.h"
#include "widget/kit/input_limit.h"
#include "widget/kit/language_follower.h"
#include "widget/kit/reading_margins.h"
#include "widget/kit/scaled_picture.h"
#include "widget/kit/settings_row.h"

#include <QAction>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QRegularExpression>
#include <QScrollArea>
#include <QApplication>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace trevalo {

namespace authcheck {

QString userOrMail(const QString &text)
{
    return text.isEmpty() ? S::current().textfieldUserOrMailEmpty() : QString();
}

QString password(const QString &text)
{
    return text.isEmpty() ? S::current().textfieldPasswordEmpty() : QString();
}

QString userName(const QString &text)
{
    // The empty text is handled first because it would also count as too short. "ana" has 3
    // characters and is refused, "anna" has 4 and passes.
    if (text.isEmpty())
        return S::current().textfieldUsernameEmpty();
    if (text.size() < 4)
        return S::current().textfieldUsernameTooShort();
    return {};
}

QString mail(const QString &text)
{
    if (text.isEmpty())
        return S::current().textfieldMailEmpty();
    if (!text.contains(QLatin1Char('@')))
        return S::current().textfieldMailError();
    return {};
}

QString newPasswordLength(const QString &text, const QString &emptyMessage)
{
    // The caller supplies this message, so different forms can word an empty field differently
    // while sharing the length rule of at least 6 characters.
    if (text.isEmpty())
        return emptyMessage;
    if (text.size() < 6)
        return S::current().textfieldPasswordError();
    return {};
}

QString confirmation(const QString &text, const QString &password, const QString &emptyMessage)
{
    // Tested before the comparison, since two empty texts are equal and would otherwise pass as
    // confirmed.
    if (text.isEmpty())
        return emptyMessage;
    if (text != password)
        return S::current().textfieldNewPasswordConfirmError();
    return {};
}

QString verificationCode(const QString &text)
{
    return text.isEmpty() ? S::current().textfieldVerificationCodeEmpty() : QString();
}

QString filterUserName(const QString &text)
{
    // Compiled once and shared by later calls. The text is kept or emptied as a whole: "ana_1"
    // comes back unchanged, while "ana-1" gives an empty text and not "ana1".
    static const QRegularExpression allowed(QStringLiteral("^[a-zA-Z0-9_]*$"));
    return allowed.match(text).hasMatch() ? text : QString();
}

} // namespace authcheck

int authColumnWidth(int windowWidth)
{
    // A window of 800 gives 500, one of 400 gives 370. Below 30 the result is negative, which
    // AuthFrame::resizeEvent raises to 0.
    return windowWidth > 500 ? 500 : windowWidth - 30;
}

CheckedField::CheckedField(QString objectName, Message label, const QString &iconName,
                           std::function<QString(const QString &)> check, QWidget *parent)
    : QWidget(parent), edit_(new OutlinedLineEdit(this)), message_(new QLabel(this)), check_(std::move(check))
{
    setObjectName(objectName);
    // The parts are named after the field, so a field "mail" holds "mailEdit" and "mailMessage".
    edit_->setObjectName(objectName + QStringLiteral("Edit"));

    if (!iconName.isEmpty())
        edit_->setLeadingIcon(iconName);
    message_->setObjectName(objectName + QStringLiteral("Message"));
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    setReadingMargins(message_, 16, 0, 0, 0);
    message_->setProperty(style::kRole, "error");
    message_->hide();
    markAsAlert(message_);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(edit_);
    // This row must stay the second item of the column: setCounter finds it by index 1 to put the
    // counter beside the message.
    auto *under = new QHBoxLayout;
    under->setContentsMargins(0, 0, 0, 0);
    under->addWidget(message_, 1);
    column->addLayout(under);
    // The label is kept as a pointer to a member function of S and not as text, so each run of
    // this function fetches it in the current language.
    followLanguage(this, [this, label] {
        edit_->setLabel((S::current().*label)());
        // A message already shown says it again in the new language.
        if (!message_->isHidden())
            validate();
    });
}

void CheckedField::setCounter(int max)
{
    counterMax_ = max;
    InputLimit::install(edit_, max);
    // The label and its connection are made once. A later call only changes the limit and the
    // text, so the counter is not updated twice per keystroke.
    if (!counter_) {
        counter_ = new QLabel(this);
        counter_->setObjectName(objectName() + QStringLiteral("Counter"));
        counter_->setAlignment(Qt::AlignRight | Qt::AlignTop);
        setReadingMargins(counter_, 0, 0, 16, 0);
        // The message was added with stretch 1 and takes the free width, which keeps the counter
        // at the end of the row.
        static_cast<QHBoxLayout *>(layout()->itemAt(1)->layout())->addWidget(counter_, 0, Qt::AlignRight | Qt::AlignTop);
        connect(edit_, &QLineEdit::textChanged, this, &CheckedField::updateCounter);
    }
    updateCounter();
}

QString CheckedField::counterText() const
{
    return counter_ ? counter_->text() : QString();
}

void CheckedField::updateCounter()
{
    if (counter_)
        counter_->setText(QStringLiteral("%1/%2").arg(edit_->text().size()).arg(counterMax_));
}

bool CheckedField::validate()
{
    // A field without a check always passes.
    const QString text = check_ ? check_(edit_->text()) : QString();
    showAlertText(message_, edit_, text);
    // A style sheet does not look at a changed property again by itself, so the edit is unpolished
    // and polished. This is done only when the error state flips, not on each validation.
    if (edit_->property("error").toBool() != !text.isEmpty()) {
        edit_->setProperty("error", !text.isEmpty());
        edit_->style()->unpolish(edit_);
        edit_->style()->polish(edit_);
    }
    return text.isEmpty();
}

QString CheckedField::message() const
{
    // Visibility is asked relative to this field, so a message counts as shown even while the
    // window or page around it is hidden.
    return message_->isVisibleTo(this) ? message_->text() : QString();
}

BusyButton::BusyButton(QString objectName, QWidget *parent) : QPushButton(parent), progress_(new CircularProgress(this, 24))
{
    setObjectName(objectName);
    progress_->hide();
}

void BusyButton::setBusy(bool busy)
{
    busy_ = busy;
    // The text is removed so that it does not stand behind the circle; label_ keeps it for the
    // return from busy.
    setText(busy ? QString() : label_);
    progress_->setVisible(busy);
}

void BusyButton::setLabel(const QString &label)
{
    label_ = label;
    // While busy only the stored label changes, for example on a change of language, and
    // setBusy(false) shows it later.
    if (!busy_)
        setText(label);
}

void BusyButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    const QSize size = progress_->sizeHint();
    // The circle is in no layout, so it is centred by hand on each resize. A circle 24 wide in a
    // button 200 wide starts at x = 88.
    progress_->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
}

void BusyButton::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isEnabled()) {
        // The key is used up here and not passed on, so one press gives one click.
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

AuthFrame::AuthFrame(QWidget *parent) : QWidget(parent), column_(new QWidget), form_(nullptr)
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("authScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *area = new QWidget;
    auto *centre = new QHBoxLayout(area);
    centre->setContentsMargins(0, 0, 0, 0);
    // Equal stretches on both sides centre the column, whose fixed width is set in resizeEvent.
    centre->addStretch(1);
    centre->addWidget(column_, 0, Qt::AlignTop);
    centre->addStretch(1);
    scroll->setWidget(area);

    column_->setObjectName(QStringLiteral("authColumn"));
    auto *outer = new QVBoxLayout(column_);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->addWidget(rowSettingsAppAndVersion(this, column_));
    outer->addSpacing(50);
    form_ = new QVBoxLayout;
    form_->setSpacing(0);
    outer->addLayout(form_);
    outer->addSpacing(50);
    outer->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

bool AuthFrame::focusNextPrevChild(bool next)
{
    QList<QWidget *> stops = tabStopsWithin(column_);
    QWidget *focused = QApplication::focusWidget();
    // When the focus is not inside the column, Qt's own order decides.
    if (stops.isEmpty() || !focused || !column_->isAncestorOf(focused))
        return QWidget::focusNextPrevChild(next);
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const auto place = [this](const QWidget *w) { return w->mapTo(column_, QPoint(0, 0)); };
    // Sorts by where the widgets stand on screen and not by when they were created. A button at y
    // = 12 inside a field spanning y = 0 to 50 overlaps it in height, so the two count as one line
    // and are ordered by their horizontal place.
    std::stable_sort(stops.begin(), stops.end(), [&](const QWidget *a, const QWidget *b) {
        const QPoint pa = place(a);
        const QPoint pb = place(b);
        // One line where they overlap in height.
        if (pa.y() + a->height() <= pb.y() || pb.y() + b->height() <= pa.y())
            return pa.y() < pb.y();
        // From the leading edge: a button inside a field's trailing end
        // follows the field.
        return rightToLeft ? pa.x() + a->width() > pb.x() + b->width() : pa.x() < pb.x();
    });
    qsizetype at = stops.indexOf(focused);
    // The focused widget may be a part of a stop and not a stop itself; the stop that contains it
    // is then taken as the starting point.
    if (at < 0) {
        for (qsizetype i = 0; i < stops.size() && at < 0; ++i) {
            if (stops.at(i)->isAncestorOf(focused))
                at = i;
        }
    }
    const qsizetype count = stops.size();
    // Going back adds count - 1, so the remainder never gets a negative operand. With 5 stops,
    // forward from 4 gives 0 and back from 0 gives 4. With no starting point, Tab begins at the
    // first stop and Backtab at the last.
    const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    QWidget *target = stops.at(to);
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Scrolls each scroll area around the target, since a stop may lie outside the visible part.
    for (QWidget *w = target->parentWidget(); w && w != this; w = w->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(w))
            scroll->ensureWidgetVisible(target);
    }
    // Tells Qt that the focus has been moved.
    return true;
}

AuthFrame *AuthFrame::fillPage(QWidget *page)
{
    auto *frame = new AuthFrame(page);
    // The frame brings its own layout to the page, so the page must not have one yet.
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    frame->addLogo();
    return frame;
}

MessageLine::MessageLine(QWidget *parent) : QLabel(parent) {}

void MessageLine::setReservedText(const QString &text)
{
    if (text == reserved_)
        return;
    reserved_ = text;
    QSizePolicy policy = sizePolicy();
    // A hidden label normally gives up its place in the layout. Keeping its size holds the room
    // open, and an empty reserved text switches this off again.
    policy.setRetainSizeWhenHidden(!reserved_.isEmpty());
    setSizePolicy(policy);
    updateGeometry();
}

int MessageLine::reservedHeight(int width) const
{
    if (reserved_.isEmpty())
        return 0;
    // Laid out as the label lays out its own text.
    const QMargins margins = contentsMargins();
    // At least 1, so that margins wider than the label do not give a negative width for wrapping.
    const int room = std::max(1, width - margins.left() - margins.right());
    const QRect text = fontMetrics().boundingRect(QRect(0, 0, room, 2000),
                                                  Qt::AlignLeft | Qt::TextWordWrap, reserved_);
    return text.height() + margins.top() + margins.bottom();
}

int MessageLine::heightForWidth(int width) const
{
    // The reserved text sets only a lower limit; a longer message still gets the height it needs.
    return std::max(QLabel::heightForWidth(width), reservedHeight(width));
}

MessageLine *AuthFrame::addMessageLine(const QString &objectName, const QString &text)
{
    auto *line = new MessageLine(column_);
    line->setText(text);
    line->setObjectName(objectName);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setProperty(style::kRole, "error");
    // The gap of 16 below belongs to the line itself, so it disappears with a hidden line, and
    // reservedHeight counts it in when room is reserved.
    line->setContentsMargins(0, 0, 0, 16);
    markAsAlert(line);
    form_->addWidget(line);
    return line;
}

void AuthFrame::addLogo()
{
    QImageReader reader(QStringLiteral(":/assets/logo.png"), "png");
    // With detection off, the reader uses the format named above and does not guess from the
    // content.
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    // Keeps the proportions at a width of 200: an image of 400 by 300 gets a height of 150. An
    // image that could not be read has width 0, so the test also prevents a division by zero.
    const int height = image.isNull() ? 0 : image.height() * 200 / image.width();
    auto *logo = new ScaledPicture(image, QSize(200, height), column_);
    logo->setObjectName(QStringLiteral("authLogo"));
    logo->setAccessibleName(QStringLiteral("TreValo"));
    form_->addWidget(logo);
    form_->addSpacing(16);
}

void AuthFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    column_->setFixedWidth(qMax(0, authColumnWidth(width())));
}

void AuthFrame::mousePressEvent(QMouseEvent *event)
{
    // Only presses that no child has accepted arrive here, so a click into a field does not take
    // its focus away.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    QWidget::mousePressEvent(event);
}

void goToRoute(QWidget *page, const QString &route, bool replace)
{
    Navigator *navigator = Navigator::of(page);
    // A page that stands in no navigator stays where it is.
    if (!navigator)
        return;
    if (replace)
        startDetached(navigator->pushReplacementNamed(route), "Navigation");
    else
        startDetached(navigator->pushNamed(route), "Navigation");
}

void dropFocus(QWidget *page)
{
    dropFocusUnlessKeyboard(page);
}

void submitOnEnter(QLineEdit *field, QPushButton *button)
{
    // The button is the context object, so the connection ends with it and the captured pointer is
    // not used afterwards.
    QObject::connect(field, &QLineEdit::returnPressed, button, [button] {
        if (button->isVisible() && button->isEnabled())
            button->click();
    });
}

bool focusFirstRefused(std::initializer_list<CheckedField *> fields)
{
    for (CheckedField *field : fields) {
        // The order of the list decides, so pass the fields from top to bottom. Fields that are
        // not visible are skipped even if they still hold a message.
        if (field->isVisible() && !field->message().isEmpty()) {
            field->edit()->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

QCoro::Task<std::optional<bool>> answerOrReport(QCoro::Task<bool> request)
{
    try {
        // Three results are possible: true and false are the backend's answer, and an empty
        // optional means that the request threw. Callers must test for the empty one before they
        // read the value.
        co_return co_await std::move(request);
    } catch (const std::exception &) {
        showCustomSnackBar(S::current().dialogErrorNetConnection());
        co_return std::nullopt;
    }
}

QAction *addEyeButton(QLineEdit *edit)
{
    // The action starts without icon or text; setObscured supplies both and hides the typed text
    // at the start.
    auto *eye = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
    eye->setObjectName(edit->objectName() + QStringLiteral("Eye"));
    setObscured(edit, eye, true);
    // Applies the present state again, so only the words change and a text the user has made
    // visible stays visible.
    whenLanguageChanges(edit, [edit, eye] { setObscured(edit, eye, edit->echoMode() == QLineEdit::Password); });
    // A Tab stop right after the field, pressed with Space, Enter or Return,
    // with the focus mark over it; a click leaves the focus in the field.
    for (auto *button : edit->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly)) {
        // QLineEdit shows each of its actions through a tool button of its own, so the one for
        // this action is picked out by its default action.
        if (button->defaultAction() != eye)
            continue;
        button->setFocusPolicy(Qt::TabFocus);
        new FocusRing(button, 6);
        new EnterPressesButtons(edit);
    }
    return eye;
}

void setObscured(QLineEdit *edit, QAction *eye, bool obscured)
{
    // The echo mode is also the record of the state, which the language handler in addEyeButton
    // reads back. Changing it together with the icon and the name keeps the three in step.
    edit->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    // The open eye while the text is hidden, the crossed-out one while shown.
    eye->setIcon(themedIcon(obscured ? QStringLiteral("visibility") : QStringLiteral("visibility_off")));
    // Named for what a press does.
    const QString action = obscured ? S::current().buttonShowPassword() : S::current().buttonHidePassword();
    eye->setText(action);
    eye->setToolTip(action);
}

} // namespace trevalo
