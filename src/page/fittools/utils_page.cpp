/*
 * Builds the tools page: a bar of self-painted tabs tied to a pager that holds the five
 * calculators. Checking a tab makes the bar record its index and emit currentChanged, which slides
 * the pager; a page change in the pager comes back through setCurrentIndex and checks the matching
 * tab. Only the index links a tab to its calculator, so kTabs, the order in which the sections are
 * added and the Tab enum must agree.
 */
#include "page/fittools/utils_page.h"

#include "generated/l10n.h"
#include "page/fittools/tools_1rm_section.h"
#include "page/fittools/tools_complexion_section.h"
#include "page/fittools/tools_imc_section.h"
#include "page/fittools/tools_pesoideal_section.h"
#include "page/fittools/tools_pulso_section.h"
#include "styles/app_theme.h"
#include "widget/kit/display_support.h"
#include "widget/kit/pager.h"
#include "styles/focus_mark.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace trevalo {

namespace {

constexpr int kTabHeight = 72;
constexpr qreal kIconSide = 24;
constexpr int kLabelPixels = 12;
constexpr int kSmallestLabelPixels = 10;
constexpr int kLabelMargin = 2;
constexpr int kIndicator = 3;

// The label's size: smaller, down to a floor, while a word of it would not fit.
int labelPixels(QFont font, const QString &text, qreal width)
{
    // Words are measured one by one because twoLines can break the label between words, so only a
    // single word wider than the tab calls for a smaller font.
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    int pixels = kLabelPixels;
    // Sizes 12 and 11 are tried. If neither fits, the loop ends at 10, which is returned
    // unmeasured, and twoLines cuts what is still too wide.
    for (; pixels > kSmallestLabelPixels; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetricsF metrics(font);
        if (std::all_of(words.begin(), words.end(),
                        [&](const QString &word) { return metrics.horizontalAdvance(word) <= width; }))
            break;
    }
    return pixels;
}

// The label in at most two lines at the width, each cut with an ellipsis
// where it does not fit.
QStringList twoLines(const QString &text, const QFont &font, qreal width)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The second line takes all the remaining text, not just its own share, so that the
        // ellipsis shows that more follows. A label breaking into "one", "two" and "three" gives
        // "one" and then "two three", cut to the width.
        if (lines.size() == 1) {
            lines.append(QFontMetricsF(font).elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width));
            break;
        }
        // The first line can need cutting too, when it is one word wider than the tab.
        lines.append(QFontMetricsF(font).elidedText(text.mid(line.textStart(), line.textLength()).trimmed(),
                                                    Qt::ElideRight, width));
    }
    layout.endLayout();
    return lines;
}

class CalculatorTab : public QAbstractButton {
public:
    CalculatorTab(QString icon, QWidget *parent) : QAbstractButton(parent), icon_(std::move(icon))
    {
        setCheckable(true);
        // Exclusive among buttons with the same parent, so the tabs of one bar need no button
        // group.
        setAutoExclusive(true);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the tab when the pointer enters or leaves; the highlight under the
        // mouse depends on it.
        setAttribute(Qt::WA_Hover);
        // Ignoring the hint lets the equal stretch in the row set the width, so a long label
        // cannot widen its tab or the page.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(kTabHeight);
    }

    QSize sizeHint() const override { return {72, kTabHeight}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &scheme = currentTheme().scheme;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        if (underMouse() || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(colorWithOpacity(scheme.secondary, isDown() ? 0.2 : 0.1));
            p.drawRoundedRect(box, 8, 8);
        }
        if (showsFocusMark(this))
            paintFocusMark(p, box, 8);
        const bool selected = isChecked();
        const QColor color = selected ? currentTheme().secondaryText : colorWithOpacity(scheme.onSurface, 0.75);
        QRectF icon(0, 0, kIconSide, kIconSide);
        icon.moveCenter(QPointF(width() / 2.0, 10 + kIconSide / 2));
        p.drawImage(icon, tintedSvg(QStringLiteral(":/assets/icons/%1.svg").arg(icon_), icon.size(), color,
                                    devicePixelRatioF()));

        QFont font = this->font();
        // Bold has to be set before the size is chosen, because bold words are wider and may need
        // a smaller font.
        font.setBold(selected);
        font.setPixelSize(labelPixels(font, text(), width() - 2.0 * kLabelMargin));
        p.setFont(font);
        p.setPen(selected ? currentTheme().secondaryText : scheme.onSurface);
        const qreal lineHeight = QFontMetricsF(font).height();
        // The icon spans 10 to 34, so the text starts at 38. With a height of 72 the indicator
        // begins at 69, which leaves 31 pixels for two lines.
        qreal y = icon.bottom() + 4;
        const qreal textWidth = width() - 2.0 * kLabelMargin;
        for (const QString &line : twoLines(text(), font, textWidth)) {
            p.drawText(QRectF(kLabelMargin, y, textWidth, lineHeight), Qt::AlignHCenter | Qt::AlignTop, line);
            y += lineHeight;
        }
        if (selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(scheme.secondary);
            p.drawRoundedRect(QRectF(8, height() - kIndicator, width() - 16.0, kIndicator), 1.5, 1.5);
        }
    }

private:
    QString icon_;
};

// The label is a pointer to a member of S, not a text, so each call through S::current() gives the
// wording of the language in use at that moment.
struct TabSpec {
    const char *icon;
    QString (S::*label)() const;
};

// In the order of UtilsPage::Tab and of the sections added to the pager.
constexpr TabSpec kTabs[] = {
    {"balance", &S::utilsIMCLabel},   {"standing_person", &S::utilsComplexionLabel},
    {"scale", &S::utilsIdealWeightLabel}, {"heart", &S::utilsPulseLabel},
    {"looks_one", &S::utils1RMLabel},
};

} // namespace

// ---- CalculatorTabBar ----

CalculatorTabBar::CalculatorTabBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("calculatorTabs"));
    auto *row = new QHBoxLayout(this);
    // The bottom margin of one pixel keeps the tabs off the line that paintEvent draws there.
    row->setContentsMargins(4, 0, 4, 1);
    row->setSpacing(0);
}

void CalculatorTabBar::addTab(const QString &icon, const QString &label)
{
    // Taken before the tab is stored, so it equals the tab's position. The slot below keeps this
    // number, which stays right because tabs are only ever appended.
    const int index = count();
    auto *tab = new CalculatorTab(icon, this);
    tab->setObjectName(QStringLiteral("calculatorTab%1").arg(index));
    tabs_.push_back(tab);
    static_cast<QHBoxLayout *>(layout())->addWidget(tab, 1);
    setTabText(index, label);
    connect(tab, &QAbstractButton::toggled, this, [this, index](bool checked) {
        // The tab being left also emits toggled, with false, and must not count as a selection.
        if (checked && current_ != index) {
            current_ = index;
            Q_EMIT currentChanged(index);
        }
    });
    // The first tab added becomes the current one and emits currentChanged(0). UtilsPage connects
    // the pager only after adding its tabs, so that signal does not reach it.
    if (current_ < 0)
        setCurrentIndex(0);
}

void CalculatorTabBar::setTabText(int index, const QString &label)
{
    // at() throws for an index out of range, including a negative one, which turns into a huge
    // unsigned number. setCurrentIndex ignores such an index instead.
    QAbstractButton *tab = tabs_.at(std::size_t(index));
    tab->setText(label);
    tab->setToolTip(label);
    tab->setAccessibleName(label);
}

QString CalculatorTabBar::tabText(int index) const
{
    return tabs_.at(std::size_t(index))->text();
}

void CalculatorTabBar::setCurrentIndex(int index)
{
    if (index >= 0 && index < count())
        tabs_[std::size_t(index)]->setChecked(true);
}

void CalculatorTabBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), colorWithOpacity(currentTheme().scheme.outlineVariant, 0.5));
}

// ---- UtilsPage ----

UtilsPage::UtilsPage(QWidget *parent) : PageScaffold([] { return S::current().utilsPageTools(); }, new QWidget, parent)
{
    setObjectName(QStringLiteral("utilsPage"));
    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    tabs_ = new CalculatorTabBar(body());
    for (const TabSpec &spec : kTabs)
        tabs_->addTab(QLatin1String(spec.icon), (S::current().*spec.label)());
    column->addWidget(tabs_);

    view_ = new Pager(body());
    view_->setObjectName(QStringLiteral("calculatorView"));
    view_->addWidget(new ToolsIMCSection);
    view_->addWidget(new ToolsComplexionSection);
    view_->addWidget(new ToolsPesoidealSection);
    view_->addWidget(new ToolsPulsoSection);
    view_->addWidget(new Tools1rmSection);
    column->addWidget(view_, 1);

    // A tab slides to its calculator; a drag moves the tab along.
    connect(tabs_, &CalculatorTabBar::currentChanged, view_,
            [this](int index) { view_->moveTo(index, Pager::Move::Slide); });
    // The two connections form a circle that ends by itself: checking a tab that is already
    // checked emits nothing, so the bar sends no further currentChanged.
    connect(view_, &Pager::currentChanged, tabs_, &CalculatorTabBar::setCurrentIndex);
}

void UtilsPage::changeEvent(QEvent *event)
{
    // The tabs hold copies of their labels, fetched in the language of the time, so the texts have
    // to be fetched again here.
    if (event->type() == QEvent::LanguageChange) {
        for (int i = 0; i < tabs_->count(); ++i)
            tabs_->setTabText(i, (S::current().*kTabs[i].label)());
    }
    PageScaffold::changeEvent(event);
}

int UtilsPage::currentIndex() const
{
    return view_->currentIndex();
}

void UtilsPage::setCurrentIndex(int index)
{
    // Goes through the tabs rather than the pager, so the mark on the tab and the slide both
    // follow. An index out of range changes nothing.
    tabs_->setCurrentIndex(index);
}

QWidget *UtilsPage::section(int index) const
{
    return view_->widget(index);
}

} // namespace trevalo
