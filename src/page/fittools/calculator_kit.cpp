/*
 * Builds what the fitness calculators are put together from: replaceable text, a field with a unit
 * drawn in it, and a scrolling section with a button and a result line. A derived section adds its
 * fields first and its Calculate row last, because that row ends the column with a stretch and
 * creates the label showResult writes to. A click runs the callback given for that row, which can
 * report through showResult. Texts are set by callbacks kept in translations_, run once when
 * registered and again on each language change.
 */
#include "page/fittools/calculator_kit.h"

#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "styles/app_theme.h"
#include "widget/kit/focus_scope.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace trevalo {

namespace {
// Room the style sheet leaves above a floating field and inside its border.
constexpr int kFieldTop = 8;
constexpr int kFieldPadding = 16;
// Gap between the typed text and the unit.
constexpr int kSuffixGap = 8;

QColor suffixColor()
{
    return colorWithOpacity(currentTheme().scheme.onSurface, 0.7);
}
} // namespace

// ---- SectionText ----

SectionText::SectionText(SchemeText::Style style, QWidget *parent) : QWidget(parent), style_(std::move(style))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setText(QString());
}

// label_ is null only for the constructor's call, so that one gets past the check and builds a
// label even for an empty text. Later calls with the same text do nothing.
void SectionText::setText(const QString &text)
{
    if (label_ && text == text_)
        return;
    text_ = text;
    auto *replacement = new SchemeText(text_, style_, this);
    if (label_) {
        layout()->replaceWidget(label_, replacement);
        delete label_;
    } else {
        layout()->addWidget(replacement);
    }
    label_ = replacement;
    setAccessibleName(text_);
}

// ---- CalculatorField ----

CalculatorField::CalculatorField(Unit unit, QWidget *parent) : OutlinedLineEdit(parent), unit_(unit)
{
    updateMargins();
}

QString CalculatorField::suffix() const
{
    if (unit_ == Unit::None)
        return {};
    const QString system = globalCurrentUser.userUnitSystem.value_or(QString());
    const LabelMap units = unit_ == Unit::Height ? mapGlobalUnitHeight() : mapGlobalUnitWeight();
    return units.labelOr(system, QString());
}

void CalculatorField::updateMargins()
{
    // Room for the unit at the trailing end, where it stands.
    const QString unit = suffix();
    // A unit 20 pixels wide reserves 28. The margin only keeps typed text out of that place;
    // paintEvent draws the unit.
    const int room = unit.isEmpty() ? 0 : fontMetrics().horizontalAdvance(unit) + kSuffixGap;
    setTextMargins(isRightToLeft() ? room : 0, 0, isRightToLeft() ? 0 : room, 0);
}

// These events can change the unit's text, its width or the side it stands on, and the margins
// depend on all three.
void CalculatorField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange || event->type() == QEvent::LayoutDirectionChange)
        updateMargins();
    OutlinedLineEdit::changeEvent(event);
}

void CalculatorField::paintEvent(QPaintEvent *event)
{
    OutlinedLineEdit::paintEvent(event);
    const QString unit = suffix();
    if (unit.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(suffixColor());
    painter.setFont(font());
    // At the trailing end, clear of the border on either side.
    const QRect area(kFieldPadding, kFieldTop, width() - 2 * kFieldPadding, height() - kFieldTop);
    // The area starts 8 pixels down, so in a field 56 high the unit is centred at 32, the middle
    // of the box below the top room. visualAlignment turns right into left in a right-to-left
    // layout.
    painter.drawText(area, QStyle::visualAlignment(layoutDirection(), Qt::AlignRight | Qt::AlignVCenter), unit);
}

// ---- CalculatorSection ----

// The scrolled widget: side margins keep the column centred at its width.
class CalculatorSection::ColumnHost : public QWidget {
public:
    explicit ColumnHost(const CalculatorSection *section) : section_(section) {}

    // The section's width decides whether the column is narrowed, the host's own width where it
    // stands. With a section of 1200 and a host of 1185 the column gets 800, the left margin 192
    // and the right 193, so the odd pixel goes right.
    void placeColumn()
    {
        const int columnWidth = section_->width() > kWideBody ? std::min(kColumnWidth, width()) : width();
        const int left = (width() - columnWidth) / 2;
        const QMargins margins(left, 0, width() - columnWidth - left, 0);
        if (layout() && layout()->contentsMargins() != margins)
            layout()->setContentsMargins(margins);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        placeColumn();
    }

    // Presses that no field or button took: the focus leaves the fields,
    // and the press goes on to the pages around.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
            focused->clearFocus();
        event->ignore();
    }

private:
    const CalculatorSection *section_;
};

CalculatorSection::CalculatorSection(Text heading, Text description, QWidget *parent) : QWidget(parent)
{
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("calculatorScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);

    auto *content = new ColumnHost(this);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    column_ = new QWidget(content);
    column_->setObjectName(QStringLiteral("calculatorColumn"));
    row->addWidget(column_);
    layout_ = new QVBoxLayout(column_);
    layout_->setContentsMargins(16, 20, 16, 24);
    layout_->setSpacing(14);
    // The host was made without a parent; the scroll area takes ownership here, once the layout is
    // in place.
    scroll_->setWidget(content);

    auto *title = new SectionText({.pixelSize = 22, .bold = true, .wrap = true}, column_);
    title->setObjectName(QStringLiteral("calculatorHeading"));
    layout_->addWidget(title);
    auto *explanation = new SectionText({.pixelSize = 14, .alignment = Qt::AlignJustify, .wrap = true}, column_);
    explanation->setObjectName(QStringLiteral("calculatorDescription"));
    layout_->addWidget(explanation);
    layout_->addSpacing(4);
    onTranslate([title, explanation, heading, description] {
        title->setText((S::current().*heading)());
        explanation->setText((S::current().*description)());
    });
}

// Callbacks are never removed, so the widgets they capture must live as long as the section. They
// run in the order registered and must not register another, which would grow the vector while
// changeEvent loops over it.
void CalculatorSection::onTranslate(std::function<void()> apply)
{
    apply();
    translations_.push_back(std::move(apply));
}

CalculatorField *CalculatorSection::addField(Text label, CalculatorField::Unit unit, const char *objectName)
{
    auto *field = new CalculatorField(unit, column_);
    field->setObjectName(QLatin1String(objectName));
    layout_->addWidget(field);
    onTranslate([field, label] { field->setLabel((S::current().*label)()); });
    return field;
}

void CalculatorSection::addCalculateRow(std::function<void()> calculate, Qt::Alignment resultAlignment)
{
    calculate_ = new QPushButton(column_);
    calculate_->setObjectName(QStringLiteral("calculateButton"));
    calculate_->setCursor(Qt::PointingHandCursor);
    connect(calculate_, &QPushButton::clicked, this, [this, calculate = std::move(calculate)] {
        // The callback goes first because it judges the entries; the search for a refused one
        // relies on its verdict.
        calculate();
        // A refused entry takes the keys.
        focusFirstRefusedIn(column_);
    });
    layout_->addSpacing(4);
    layout_->addWidget(calculate_);
    onTranslate([this] { calculate_->setText(S::current().utilsButtonCalculate()); });

    result_ = new SectionText({.pixelSize = 18, .bold = true, .alignment = resultAlignment, .wrap = true}, column_);
    result_->setObjectName(QStringLiteral("resultLine"));
    result_->hide();
    layout_->addWidget(result_);
    layout_->addStretch(1);
}

// Needs addCalculateRow to have run. The prefix is joined in the current language and stored as
// plain text, so a section that wants it translated calls this again from onTranslate.
void CalculatorSection::showResult(const QString &text, bool prefixed)
{
    result_->setText(text.isEmpty() || !prefixed ? text : S::current().utilsTextResult() + QStringLiteral(": ") + text);
    result_->setVisible(!text.isEmpty());
}

QString CalculatorSection::resultLine() const
{
    // isHidden tells whether the line itself was hidden; isVisible would also be false while the
    // page around it is not shown.
    return result_ && !result_->isHidden() ? result_->text() : QString();
}

// The column rule reads this widget's width, so its own resize applies it too, not just the
// host's. The cast relies on the scroll area keeping the ColumnHost the constructor gave it.
void CalculatorSection::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (auto *host = static_cast<ColumnHost *>(scroll_->widget()))
        host->placeColumn();
}

void CalculatorSection::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        for (const auto &apply : translations_)
            apply();
    }
    QWidget::changeEvent(event);
}

} // namespace trevalo
