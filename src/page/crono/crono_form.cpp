/*
 * Lays out seven number fields and a start button, and keeps a CronoLengths in step with the field
 * texts. An edit, a clear action or setLengths() changes a field's text; that signal reaches
 * textChanged(), which filters the text and stores its number in lengths_. One index from 0 to 6
 * ties together the field, its error label and its place in CronoLengths, so the three orders must
 * agree. The start button only emits startRequested; the receiver calls validate() and reads
 * lengths() itself.
 */
#include "page/crono/crono_form.h"

#include "generated/l10n.h"
#include "styles/app_icons.h"
#include "styles/app_theme.h"
#include "widget/kit/accessible_roles.h"
#include "widget/kit/announce.h"
#include "widget/kit/display_support.h"
#include "widget/kit/language_follower.h"
#include "widget/kit/outlined_field.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace trevalo {

namespace {

QLabel *roleLabel(const QString &text, const char *role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text keeps a caption with characters such as "<" from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setProperty(style::kRole, role);
    label->setWordWrap(true);
    return label;
}

// A framed group headed by an icon and its caption in capitals.
QFrame *group(const QString &icon, Message caption, const char *name, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setProperty(style::kCard, true);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    auto *symbol = new QLabel(frame);
    symbol->setPixmap(themedIcon(icon).pixmap(24, 24));
    readAsDecoration(symbol);
    head->addWidget(symbol);
    auto *title = roleLabel(QString(), "titleMedium", frame);
    // The caption is a pointer to a member of S, not a text, so the lambda can read it again from
    // the current language.
    followLanguage(title, [title, caption] { title->setText((S::current().*caption)().toUpper()); });
    // Undoes the wrapping roleLabel() turns on; the heading stays on one line.
    title->setWordWrap(false);
    head->addWidget(title, 1);
    column->addLayout(head);
    return frame;
}

} // namespace

CronoForm::CronoForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cronoForm"));
    setMaximumWidth(kMaxWidth);
    setFocusPolicy(Qt::ClickFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    auto *title = new SchemeText(QString(), {.pixelSize = 18, .bold = true, .wrap = true}, this);
    translate(title, &SchemeText::setText, &S::zudaziruConfigurationTitle);
    title->setObjectName(QStringLiteral("cronoFormTitle"));
    column->addWidget(title);
    auto *description = new SchemeText(QString(), {.alignment = Qt::AlignJustify, .wrap = true}, this);
    translate(description, &SchemeText::setText, &S::zudaziruConfigurationDescription);
    description->setObjectName(QStringLiteral("cronoFormDescription"));
    column->addWidget(description);

    auto *ends = new QHBoxLayout;
    ends->setSpacing(12);
    // The first argument is the place in CronoLengths::field(): 0 is warmUp and 1 is stretching.
    // The groups below go on with 2 to 4 and 5 to 6; a swapped number would store a length under
    // the wrong name.
    ends->addWidget(lengthField(0, &S::zudaziruCalentamientoLabel, this), 1);
    ends->addWidget(lengthField(1, &S::zudaziruEstiramientoLabel, this), 1);
    column->addLayout(ends);

    QFrame *strength = group(QStringLiteral("fitness_center"), &S::zudaziruMusculacionLabel, "strengthGroup", this);
    auto *strengthRow = new QHBoxLayout;
    strengthRow->setSpacing(12);
    strengthRow->addWidget(lengthField(2, &S::zudaziruPreparacionLabel, strength), 1);
    strengthRow->addWidget(lengthField(3, &S::zudaziruEjecucionLabel, strength), 1);
    strengthRow->addWidget(lengthField(4, &S::zudaziruDescansoLabel, strength), 1);
    // The cast holds because group() gives its frame a QVBoxLayout; changing the layout there
    // means changing it here and for the cardio group.
    static_cast<QVBoxLayout *>(strength->layout())->addLayout(strengthRow);
    column->addWidget(strength);

    QFrame *cardio = group(QStringLiteral("directions_run"), &S::zudaziruCardioLabel, "cardioGroup", this);
    auto *cardioRow = new QHBoxLayout;
    cardioRow->setSpacing(12);
    cardioRow->addWidget(lengthField(5, &S::zudaziruBajaIntensidadLabel, cardio), 1);
    cardioRow->addWidget(lengthField(6, &S::zudaziruAltaIntensidadLabel, cardio), 1);
    static_cast<QVBoxLayout *>(cardio->layout())->addLayout(cardioRow);
    column->addWidget(cardio);

    start_ = new QPushButton(this);
    translate(start_, &QAbstractButton::setText, &S::zudaziruStartTrainingButton);
    start_->setObjectName(QStringLiteral("startTrainingButton"));
    start_->setCursor(Qt::PointingHandCursor);
    connect(start_, &QPushButton::clicked, this, &CronoForm::startRequested);
    column->addWidget(start_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // Comes last because setLengths() writes through all seven pointers in fields_, which the
    // lengthField() calls above fill. It shows the defaults, from 300 for the warm-up to 60 for
    // high intensity.
    setLengths(lengths_);
}

QWidget *CronoForm::lengthField(int index, Message label, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *field = new OutlinedLineEdit(holder);
    field->setObjectName(QStringLiteral("lengthField%1").arg(index));
    translate(field, &OutlinedLineEdit::setLabel, label);
    // Only a hint to on-screen keyboards; the limit to digits is kept by filterLengthText().
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    QAction *clear = field->addAction(themedIcon(QStringLiteral("close")), QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("clearLength%1").arg(index));
    followLanguage(field, [clear] {
        clear->setText(S::current().buttonClear());
        clear->setToolTip(S::current().buttonClear());
    });
    // Clearing writes "0" rather than an empty text, and the change signal then sets the length to
    // 0 as well.
    connect(clear, &QAction::triggered, field, [field] { field->setText(QStringLiteral("0")); });
    // textChanged, unlike textEdited, is also emitted for setText(), so lengths_ follows the clear
    // action and setLengths() too.
    connect(field, &QLineEdit::textChanged, this, [this, index](const QString &text) { textChanged(index, text); });
    column->addWidget(field);
    auto *error = new QLabel(holder);
    error->setObjectName(QStringLiteral("lengthError%1").arg(index));
    error->setProperty(style::kRole, "error");
    error->setTextFormat(Qt::PlainText);
    error->hide();
    markAsAlert(error);
    // An empty text means the field has no error, so a language change translates a message in use
    // and leaves the others empty.
    followLanguage(error, [error] {
        if (!error->text().isEmpty())
            error->setText(S::current().textfieldErrorNumber());
    });
    column->addWidget(error);
    fields_[std::size_t(index)] = field;
    errors_[std::size_t(index)] = error;
    return holder;
}

// Refused text empties the whole field instead of losing one character: "12a" is filtered to "",
// setText("") calls this again, and that inner call stores 0. The nesting ends there because the
// filter returns its own results unchanged.
void CronoForm::textChanged(int index, const QString &text)
{
    const QString kept = filterLengthText(text);
    if (kept != text) {
        fields_[std::size_t(index)]->setText(kept); // comes back here with the kept text
        return;
    }
    *lengths_.field(index) = lengthOfText(kept);
}

void CronoForm::setLengths(const CronoLengths &lengths)
{
    lengths_ = lengths;
    // The texts are taken before the loop since each setText() may write to lengths_, and the
    // argument can be lengths_ itself, as in the constructor. A value the filter refuses, such as
    // 12000, would end as an empty field and length 0.
    const QStringList texts = lengths.toTexts();
    for (int i = 0; i < kFieldCount; ++i)
        fields_[std::size_t(i)]->setText(texts.at(i));
}

// Reads the fields and not lengths_, so leading zeros stay as typed: "007" is returned as "007".
QStringList CronoForm::storedTexts() const
{
    QStringList texts;
    for (const OutlinedLineEdit *field : fields_)
        texts << (field->text().isEmpty() ? QStringLiteral("0") : field->text());
    return texts;
}

bool CronoForm::validate()
{
    bool valid = true;
    for (int i = 0; i < kFieldCount; ++i) {
        OutlinedLineEdit *field = fields_[std::size_t(i)];
        // Starts as true so that an empty field passes; it counts as 0 elsewhere.
        bool whole = true;
        if (!field->text().isEmpty())
            field->text().toInt(&whole);
        const QString message = whole ? QString() : S::current().textfieldErrorNumber();
        QLabel *error = errors_[std::size_t(i)];
        showAlertText(error, field, message);
        field->setProperty(style::kError, whole ? "false" : "true");
        // Qt does not apply a style sheet again when a dynamic property changes, so the new kError
        // value shows only after this unpolish and polish.
        field->style()->unpolish(field);
        field->style()->polish(field);
        // The loop goes on after a refused field so that each field gets its mark set or removed
        // in the same pass.
        valid = valid && whole;
    }
    return valid;
}

// Labels and frames leave mouse presses unhandled, so a press on them also travels up to the form
// and ends here.
void CronoForm::mousePressEvent(QMouseEvent *event)
{
    // A tap beside the fields takes the focus away.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    QWidget::mousePressEvent(event);
}

} // namespace trevalo
