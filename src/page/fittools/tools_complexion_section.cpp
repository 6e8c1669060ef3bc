/*
 * Turns sex, height and wrist perimeter into a worded frame size, and wraps that calculator as a
 * page with its own close button. Calculate converts both texts to centimetres and keeps the
 * outcome in result_, and showComplexion alone turns it into text. Because the enum is kept rather
 * than the finished text, the translation callback can reword the answer without reading the
 * fields again. Editing a field or switching sex leaves the shown answer alone until the next
 * Calculate.
 */
#include "page/fittools/tools_complexion_section.h"

#include "controller/detached.h"
#include "generated/l10n.h"
#include "routes/navigator.h"
#include "styles/app_icons.h"
#include "widget/kit/editor_widgets.h"
#include "widget/kit/input_limit.h"
#include "widget/kit/page_scaffold.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace trevalo {

namespace {
constexpr int kHeightLength = 5;
constexpr int kWristLength = 7;
} // namespace

ToolsComplexionSection::ToolsComplexionSection(QWidget *parent) : ToolsComplexionSection(true, QString(), parent) {}

ToolsComplexionSection::ToolsComplexionSection(bool isMale, const QString &height, QWidget *parent)
    : CalculatorSection(&S::utilsComplexionLabel, &S::utilsComplexionDescription, parent), isMale_(isMale)
{
    setObjectName(QStringLiteral("toolsComplexionSection"));
    auto *sexes = new QWidget(column());
    auto *row = new QHBoxLayout(sexes);
    row->setContentsMargins(0, 0, 0, 0);
    male_ = new QRadioButton(sexes);
    male_->setObjectName(QStringLiteral("maleButton"));
    female_ = new QRadioButton(sexes);
    female_->setObjectName(QStringLiteral("femaleButton"));
    auto *group = new QButtonGroup(this);
    for (QRadioButton *button : {male_, female_}) {
        button->setCursor(Qt::PointingHandCursor);
        group->addButton(button);
        row->addWidget(button, 1);
    }
    (isMale_ ? male_ : female_)->setChecked(true);
    // Watching one button is enough: both sit in an exclusive group, so choosing female unchecks
    // male_ and this slot receives false. The initial check above comes before the connection and
    // matches isMale_ already.
    connect(male_, &QRadioButton::toggled, this, [this](bool checked) { isMale_ = checked; });
    columnLayout()->addWidget(sexes);
    onTranslate([this] {
        male_->setText(S::current().dropdownUserSexMan());
        female_->setText(S::current().dropdownUserSexWoman());
    });

    height_ = addField(&S::textfieldUserHeightLabel, CalculatorField::Unit::Height, "heightField");
    InputLimit::install(height_, kHeightLength);
    height_->setText(height);
    wrist_ = addField(&S::utilsWristPerimeter, CalculatorField::Unit::Height, "wristField");
    InputLimit::install(wrist_, kWristLength);
    for (CalculatorField *field : {height_, wrist_})
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    addCalculateRow([this] { calculateComplexion(); });
    onTranslate([this] { showComplexion(); });
}

void ToolsComplexionSection::calculateComplexion()
{
    // The wrist is entered in the height unit too, so it goes through the same parser as the
    // height.
    result_ = fitness::complexion(isMale_, fitness::heightTextToCm(height_->text()),
                                  fitness::heightTextToCm(wrist_->text()));
    showComplexion();
}

void ToolsComplexionSection::showComplexion()
{
    // The translation callback can get here before any Calculate; that shows an empty result, not
    // the error text.
    if (!result_) {
        showResult({});
        return;
    }
    const S &s = S::current();
    QString kind;
    // There is no default branch: a new enumerator needs a case here, or kind stays empty and only
    // the label is shown.
    switch (*result_) {
    case fitness::Complexion::Thin:
        kind = s.utilsComplexion1();
        break;
    case fitness::Complexion::Normal:
        kind = s.utilsComplexion2();
        break;
    case fitness::Complexion::Strong:
        kind = s.utilsComplexion3();
        break;
    // Returns early so that the error text stands alone, without the label in front.
    case fitness::Complexion::Invalid:
        showResult(s.utilsErrorData());
        return;
    }
    showResult(s.utilsComplexionLabel() + u' ' + kind);
}

QWidget *complexionCalculatorPage(bool isMale, const QString &height, const QString &namePrefix)
{
    auto *page = new PageScaffold([] { return S::current().utilsPageTools(); }, new ToolsComplexionSection(isMale, height));
    page->setObjectName(namePrefix + QStringLiteral("Page"));
    page->backButton()->hide();
    auto *close = new QToolButton(page);
    close->setObjectName(namePrefix + QStringLiteral("Close"));
    close->setIcon(themedIcon(QStringLiteral("close")));
    close->setIconSize(QSize(24, 24));
    close->setAutoRaise(true);
    nameIconButton(close, &S::buttonClose);
    page->addAction(close);
    // The navigator is looked up at click time, because the page has no parent while it is being
    // built here. If none is found, the click does nothing.
    QObject::connect(close, &QToolButton::clicked, page, [page] {
        if (Navigator *navigator = Navigator::of(page))
            startDetached(navigator->maybePop(), "Closing the calculator");
    });
    return page;
}

} // namespace trevalo
