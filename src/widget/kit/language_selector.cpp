#include "widget/kit/language_selector.h"

#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/detached.h"
#include "controller/global_functions.h"
#include "controller/global_variables.h"
#include "generated/l10n.h"
#include "providers/language_provider.h"
#include "styles/app_fonts.h"
#include "styles/app_theme.h"
#include "widget/kit/accessible_kinds.h"
#include "widget/kit/display_support.h"
#include "widget/kit/elided_label.h"
#include "styles/focus_mark.h"

#include <QAccessible>
#include <QFontInfo>
#include <QRawFont>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <vector>


namespace trevalo {

namespace {

void setTextStyle(QWidget *label, const QColor &color)
{
    label->setProperty(style::kRole, "bodyLarge");
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

class SelectorInterface : public QAccessibleWidget {
public:
    explicit SelectorInterface(QWidget *selector) : QAccessibleWidget(selector, QAccessible::ComboBox) {}

    LanguageSelector *selector() const { return static_cast<LanguageSelector *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return widget()->accessibleName().isEmpty() ? S::current().language() : widget()->accessibleName();
        case QAccessible::Value:
        case QAccessible::Description:
            return selector()->shownText();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        s.expandable = true;
        if (!selector()->isChoosable()) {
            s.disabled = true;
            s.readOnly = true;
            s.focusable = false;
        }
        return s;
    }

    // The name it shows is its value, not a child of its own.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QStringList actionNames() const override
    {
        return selector()->isChoosable() ? QStringList{pressAction(), showMenuAction()} : QStringList{};
    }

    void doAction(const QString &action) override
    {
        if (selector()->isChoosable() && (action == pressAction() || action == showMenuAction()))
            QMetaObject::invokeMethod(
                selector(), [selector = QPointer<LanguageSelector>(selector())] {
                    if (selector)
                        selector->popUp();
                },
                Qt::QueuedConnection);
    }
};

QAccessibleInterface *makeSelectorInterface(QWidget *selector) { return new SelectorInterface(selector); }

bool isHanKanaOrHangul(char32_t c)
{
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
        return true;
    default:
        return false;
    }
}

// Whether each character of the text is in one of the fonts.
bool coveredBy(const QString &text, const std::vector<QRawFont> &fonts)
{
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isSpace(c))
            continue;
        if (std::none_of(fonts.begin(), fonts.end(), [c](const QRawFont &f) { return f.supportsCharacter(c); }))
            return false;
    }
    return true;
}

// The font of one language's name in the menu.
QFont languageNameFont(const QString &name, const QString &code, const QString &interfaceCode, const QFont &base)
{
    const QList<uint> characters = name.toUcs4();
    if (std::none_of(characters.begin(), characters.end(), [](uint c) { return isHanKanaOrHangul(c); }))
        return base;
    // The Han characters in the variant of the language they name (its own
    // name) or else of the interface; everything else in the font of the
    // other entries, so no entry looks heavier than the rest. Named fonts
    // only where they hold the whole name: Qt warns of every named font
    // that cannot shape a script such as Devanagari.
    QStringList variant = languageFontFamilies(code);
    if (variant.isEmpty())
        variant = languageFontFamilies(interfaceCode);
    if (variant.isEmpty())
        return base;
    const QStringList families = QStringList{QFontInfo(base).family()} + variant;
    std::vector<QRawFont> fonts;
    for (const QString &family : families) {
        QFont f = base;
        f.setFamilies({family});
        fonts.push_back(QRawFont::fromFont(f));
    }
    if (!coveredBy(name, fonts))
        return base;
    QFont font = base;
    font.setFamilies(families);
    // Qt keys its font cache by the first family alone, so fonts that differ
    // only in a later one share their fallbacks, and the first Han font
    // loaded would serve every name. An outline preference (these fonts are
    // all outlines, so it changes nothing drawn) keeps each variant apart.
    static const QStringList variants = {languageFontFamilies(QStringLiteral("ja")).value(0),
                                         languageFontFamilies(QStringLiteral("ko")).value(0),
                                         languageFontFamilies(QStringLiteral("zh")).value(0)};
    static const QFont::StyleStrategy apart[] = {QFont::PreferOutline, QFont::ForceOutline,
                                                 QFont::StyleStrategy(QFont::PreferOutline | QFont::ForceOutline)};
    const qsizetype which = variants.indexOf(variant.first());
    if (which >= 0)
        font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | apart[which]));
    return font;
}

} // namespace

LanguageSelector::LanguageSelector(bool enabled, LanguageProvider *holder, QWidget *parent)
    : QWidget(parent), enabled_(false), holder_(holder)
{
    setAccessibleClass(staticMetaObject, makeSelectorInterface);
    setObjectName(QStringLiteral("languageSelector"));
    auto *layout = new QHBoxLayout(this);
    // Room for the focus mark around the name.
    const int mark = int(kFocusMarkWidth) + 2;
    layout->setContentsMargins(mark, mark, mark, mark);
    label_ = new ElidedLabel(QString(), this);
    // As wide as the name, narrower only when the row has no room.
    label_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(label_);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    setChoosable(enabled);
    if (LanguageProvider *h = this->holder())
        connect(h, &LanguageProvider::changed, this, &LanguageSelector::refresh);
    refresh();
}

LanguageProvider *LanguageSelector::holder() const
{
    return holder_ ? holder_.data() : LanguageProvider::of(this);
}

QString LanguageSelector::currentCode() const
{
    const LanguageProvider *h = holder();
    return h ? h->currentLanguage() : QStringLiteral("en");
}

QString LanguageSelector::shownText() const
{
    return getLanguageName(currentCode());
}

void LanguageSelector::setChoosable(bool choosable)
{
    if (enabled_ == choosable)
        return;
    enabled_ = choosable;
    if (enabled_) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    } else {
        unsetCursor();
        setFocusPolicy(Qt::NoFocus);
        if (menu_)
            menu_->close();
    }
    refresh();
    QAccessible::State changed;
    changed.disabled = true;
    changed.focusable = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void LanguageSelector::refresh()
{
    setToolTip(S::current().language());
    const QString before = label_->text();
    label_->setText(shownText());
    if (before != label_->text()) {
        QAccessibleEvent named(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
        QAccessibleEvent described(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&described);
    }
    const QColor onSurface = WidgetColors::current().onSurface;
    setTextStyle(label_, enabled_ ? onSurface : QColor(onSurface.red(), onSurface.green(), onSurface.blue(), 70));
}

void LanguageSelector::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new theme: the text takes its colours again.
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

void LanguageSelector::showEvent(QShowEvent *event)
{
    // Inside a frame found only now that it is placed.
    if (!holder_) {
        if (LanguageProvider *h = LanguageProvider::of(this)) {
            holder_ = h;
            connect(h, &LanguageProvider::changed, this, &LanguageSelector::refresh, Qt::UniqueConnection);
        }
    }
    refresh();
    QWidget::showEvent(event);
}

QMenu *LanguageSelector::buildMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("languageMenu"));
    // A screen too low for every language scrolls the list, with the menu's
    // own arrows at its ends, instead of breaking it into columns. Plain
    // entries leave those arrows uncovered.
    menu->setStyleSheet(QStringLiteral("QMenu { menu-scrollable: 1; }"));
    const QString current = currentCode();
    QStringList baseFamilies = QGuiApplication::font().families();
    for (const QString &family : languageFontFamilies(current))
        baseFamilies.removeAll(family);
    QFont base = menu->font();
    base.setFamilies(baseFamilies);
    for (const QString &code : languageKeys) {
        QAction *action = menu->addAction(getLanguageName(code));
        action->setData(code);
        action->setCheckable(true);
        action->setChecked(code == current);
        action->setFont(languageNameFont(action->text(), code, current, base));
    }
    connect(menu, &QMenu::triggered, this, [this](QAction *action) { choose(action->data().toString()); });
    return menu;
}

void LanguageSelector::choose(const QString &code)
{
    if (code.isEmpty())
        return;
    switchLanguage(holder(), code);
}

void LanguageSelector::switchLanguage(LanguageProvider *holder, const QString &code)
{
    // The holder takes the code at once, before the downloads ask for it.
    if (holder)
        startDetached(holder->changeLanguage(code), "language change");
    startDetached(downloadExercises(true), "exercise download");
    startDetached(downloadFoods(true), "food download");
}

void LanguageSelector::mousePressEvent(QMouseEvent *event)
{
    if (!enabled_ || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    popUp();
}

void LanguageSelector::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    const bool opens = (modifiers == Qt::NoModifier &&
                        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) ||
                       (modifiers == Qt::AltModifier && key == Qt::Key_Down);
    if (!enabled_ || !opens || event->isAutoRepeat()) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    popUp();
}

void LanguageSelector::popUp()
{
    if (menu_ && menu_->isVisible())
        return;
    QMenu *menu = buildMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu_ = menu;
    QAction *current = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->isChecked())
            current = action;
    }
    menu->popup(mapToGlobal(QPoint(0, height())));
    // The arrows start from the language in use.
    if (current)
        menu->setActiveAction(current);
}

void LanguageSelector::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (hasFocus()) {
        QPainter p(this);
        paintFocusMark(p, QRectF(rect()), 4);
    }
}

} // namespace trevalo
