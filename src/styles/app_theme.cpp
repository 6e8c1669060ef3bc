/*
 * Derives the program's look from a small colour scheme and puts it into force. Light and dark
 * schemes share one base and add their surfaces; from a scheme come first the translucent and
 * contrast-checked colours, then the palette and the style sheet, which read them. Applying a
 * theme stores it in a single static holder before the application gets the style, palette and
 * sheet, so code that asks for the current theme while widgets restyle already sees the new one.
 * Until a theme is applied, or after a reset, the holder falls back to the dark theme.
 */
#include "styles/app_theme.h"

#include "styles/app_style.h"
#include "styles/contrast.h"
#include "styles/focus_visibility.h"

#include <QApplication>

namespace trevalo {

namespace {

// Tooltips stand out from the window: dark on the light theme, a raised grey
// with light text on the dark one (the inverse surface would be a white box).
std::pair<QColor, QColor> tooltipColors(const ColorScheme &s)
{
    // The first colour is the background, the second the text. lighter(200) doubles the HSV value:
    // the dark surface 0x1E1E1E (30 a channel) becomes 60 a channel.
    if (s.dark)
        return {s.surface.lighter(200), s.onSurface};
    return {s.inverseSurface, s.onInverseSurface};
}

QColor withOpacity(QColor color, double opacity)
{
    // Multiplies the alpha the colour already has, so calls compound: 0.5 applied to a colour at
    // 0.5 gives 0.25.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QString css(const QColor &color)
{
    // The alpha is written on the scale of 0 to 255, not as a fraction: opaque black at opacity
    // 0.2 becomes rgba(0, 0, 0, 51).
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

ColorScheme baseScheme()
{
    // Holds what both schemes share. The surfaces, the colours on them and the dark flag are left
    // for the caller to fill in before the scheme is used.
    ColorScheme s;
    // fromRgba reads 0xAARRGGBB, so the leading FF makes the colour opaque: this one is red 49,
    // green 27, blue 146.
    s.primary = QColor::fromRgba(0xFF311B92);
    // Used below as the fill of raised buttons, with primaryFixed as the text on it, rather than
    // as a text colour on primary.
    s.onPrimary = QColor::fromRgba(0xFF512DA8);
    s.secondary = QColor::fromRgba(0xFFEF6C00);
    s.onSecondary = QColor::fromRgba(0xFFFF9800);
    s.tertiary = QColor::fromRgba(0xFF7C4DFF);
    s.error = QColor::fromRgba(0xFFB00020);
    s.onError = Qt::white;
    s.primaryFixed = Qt::white;
    s.primaryFixedDim = withOpacity(Qt::white, 0.5);
    s.outline = withOpacity(Qt::black, 0.5);
    s.outlineVariant = QColor::fromRgba(0xFF9E9E9E);
    s.shadow = withOpacity(Qt::black, 0.2);
    return s;
}

QPalette paletteFor(const AppTheme &theme)
{
    // Reads colours derived from the scheme, tertiaryText among them, so the theme must have those
    // filled in before it is passed here.
    const ColorScheme &s = theme.scheme;
    const QColor &hint = theme.hintColor;
    const QColor &disabled = theme.disabledColor;
    const QColor &readOnly = theme.readOnlyTextColor;
    // The plain violet reaches only about 1.8:1 against the dark surface, so the link colour is
    // worked out against the surface of the scheme at hand.
    const QColor visited = readableOn(s.onPrimary, {s.surface}, kTextContrast);
    QPalette p;
    // Active and Inactive get the same colours, so a window looks the same when it loses the
    // focus. Disabled differs in the text and button roles.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool off = group == QPalette::Disabled;
        const QColor text = off ? readOnly : s.onSurface;
        p.setColor(group, QPalette::Window, s.surface);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, s.surface);
        p.setColor(group, QPalette::AlternateBase, withOpacity(s.secondary, 0.05));
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::PlaceholderText, withOpacity(s.onSurface, 0.6));
        p.setColor(group, QPalette::Button, off ? disabled : s.onPrimary);
        p.setColor(group, QPalette::ButtonText, off ? disabled : s.primaryFixed);
        p.setColor(group, QPalette::BrightText, s.onError);
        p.setColor(group, QPalette::Highlight, s.tertiary);
        p.setColor(group, QPalette::HighlightedText, s.primaryFixed);
        p.setColor(group, QPalette::Link, theme.tertiaryText);
        p.setColor(group, QPalette::LinkVisited, visited);
        p.setColor(group, QPalette::ToolTipBase, tooltipColors(s).first);
        p.setColor(group, QPalette::ToolTipText, tooltipColors(s).second);
        // Styles shade frames and bevels with the roles from Light to Shadow. They are set here so
        // that those shades follow the scheme too.
        p.setColor(group, QPalette::Light, hint);
        p.setColor(group, QPalette::Midlight, hint);
        p.setColor(group, QPalette::Mid, s.outlineVariant);
        p.setColor(group, QPalette::Dark, s.outline);
        p.setColor(group, QPalette::Shadow, s.shadow);
    }
    return p;
}

QString styleSheetFor(const AppTheme &theme)
{
    // Needs the derived colours of the theme, as the palette does. Many selectors match dynamic
    // properties (role, variant, toggle, error); Qt does not evaluate these again by itself when a
    // property changes on a widget already styled, so the widget has to be polished again.
    const ColorScheme &s = theme.scheme;
    // %1.. placeholders stay readable by naming the colours once here.
    const QString onSurface = css(s.onSurface);
    const QString surface = css(s.surface);
    const QString secondary = css(s.secondary);
    const QString tertiary = css(s.tertiary);
    const QString onPrimary = css(s.onPrimary);
    const QString primaryFixed = css(s.primaryFixed);
    const QString hover = css(theme.hintColor);
    const QString focused = css(theme.focusColor);
    const QString off = css(theme.disabledColor);
    const QString readOnlyText = css(theme.readOnlyTextColor);
    const QString fieldFill = css(withOpacity(s.tertiary, 0.2));
    const QString mark = css(theme.focusMarkColor);
    // Keyboard focus on the kinds that mark it only after keyboard use
    // (styles/focus_visibility.h). Push buttons and list entries get their
    // ring from the style (AppStyle), text fields their border at any focus.
    auto keyFocus = [](const QString &kind) {
        // Both parts are needed: the property says that the focus should be seen, the state that
        // the widget has it. "QToolButton" becomes QToolButton[focusVisible="true"]:focus.
        return kind + QStringLiteral("[focusVisible=\"true\"]:focus");
    };
    // The sheet cannot tint an image it loads by url, so there is one drawing for each brightness.
    const QString check = s.dark ? QStringLiteral(":/assets/icons/check_white.svg")
                                 : QStringLiteral(":/assets/icons/check_black.svg");

    // Rules are appended in the order of the calls, and that order matters: between selectors of
    // equal weight the later one wins, and an attribute such as [variant="text"] weighs as much as
    // a state such as :hover. Moving a rule can change the look of widgets it does not seem to
    // concern.
    QString sheet;
    auto rule = [&sheet](const QString &selector, const QString &body) {
        sheet += selector + QStringLiteral(" { ") + body + QStringLiteral(" }\n");
    };

    // Text.
    rule("QWidget", QStringLiteral("color: %1; font-size: 14px;").arg(onSurface));
    // Takes the text colour at opacity 0.65, not disabledColor at 0.3, so that the contents of a
    // locked field can still be read.
    rule("QWidget:disabled", QStringLiteral("color: %1;").arg(readOnlyText));
    rule("*[role=\"titleLarge\"], *[role=\"dialogTitle\"]", "font-size: 20px; font-weight: bold;");
    rule("QLabel[role=\"error\"]", QStringLiteral("color: %1;").arg(css(theme.errorText)));
    rule("*[role=\"titleMedium\"]", "font-size: 16px; font-weight: bold;");
    rule("*[role=\"bodyLarge\"], *[role=\"dialogContent\"]", "font-size: 16px;");
    rule("QDialog", QStringLiteral("background: %1;").arg(surface));
    rule("QLabel#pagedListEmpty, QLabel#pagedListEnd", QStringLiteral("color: %1;").arg(css(theme.mutedText)));
    rule("QDialog[framed=\"true\"]", QStringLiteral("border: 1px solid %1;").arg(css(s.outlineVariant)));

    // Title bar.
    rule("QWidget#titleBar", QStringLiteral("background: %1; border-bottom: 1px solid %2;")
                                 .arg(css(withOpacity(s.primary, 0.3)), css(s.shadow)));
    rule("QWidget#titleBarTitle", "font-size: 20px;");

    // Cards and dividers.
    rule("QFrame[card=\"true\"]", QStringLiteral("background: %1; border: 1px solid %2; border-radius: 8px;")
                                      .arg(css(withOpacity(s.secondary, 0.05)), css(withOpacity(s.inverseSurface, 0.3))));
    rule("QFrame[card=\"true\"] QLabel", "background: transparent; border: none;");
    const QString divider = css(withOpacity(s.surface, 0.5));
    // 4 and 5 are the values of QFrame::HLine and QFrame::VLine. The selector compares the
    // property as text, so a plain line frame is styled without a property of its own.
    rule("QFrame[frameShape=\"4\"]", QStringLiteral("background: %1; border: none; max-height: 1px;").arg(divider));
    rule("QFrame[frameShape=\"5\"]", QStringLiteral("background: %1; border: none; max-width: 1px;").arg(divider));

    // Buttons: raised (default), text, outlined, floating action, toggle.
    rule("QPushButton", QStringLiteral("background: %1; color: %2; border: none; border-radius: 8px; "
                                       "padding: 12px 16px; font-size: 16px;")
                            .arg(onPrimary, primaryFixed));
    rule("QPushButton:hover", QStringLiteral("background: %1;").arg(css(s.onPrimary.lighter(120))));
    rule("QPushButton:pressed", QStringLiteral("background: %1;").arg(css(s.primary)));
    // The fill is a thin tint of the text colour, so one rule gives a light grey on white and a
    // lifted grey on the dark surface.
    rule("QPushButton:disabled", QStringLiteral("background: %1; color: %2;").arg(css(withOpacity(s.onSurface, 0.12)), off));
    rule("QPushButton[variant=\"text\"]", QStringLiteral("background: transparent; color: %1;").arg(onSurface));
    rule("QPushButton[variant=\"outlined\"]",
         // The border takes a pixel of the padding: as large as a filled button.
         QStringLiteral("background: transparent; color: %1; border: 1px solid %2; padding: 11px 15px;").arg(onSurface, onPrimary));
    // Hover and pressed are stated again for these variants. Their transparent background weighs
    // as much as QPushButton:hover and comes later, so without these rules the button would not
    // react to the pointer.
    rule("QPushButton[variant=\"text\"]:hover, QPushButton[variant=\"outlined\"]:hover",
         QStringLiteral("background: %1;").arg(hover));
    rule("QPushButton[variant=\"text\"]:pressed, QPushButton[variant=\"outlined\"]:pressed",
         QStringLiteral("background: %1;").arg(focused));
    rule("QPushButton[variant=\"error\"]", QStringLiteral("background: %1; color: %2;").arg(css(s.error), css(s.onError)));
    rule("QPushButton[variant=\"error\"]:hover", QStringLiteral("background: %1;").arg(css(s.error.lighter(115))));
    rule("QPushButton[variant=\"error\"]:pressed", QStringLiteral("background: %1;").arg(css(s.error.darker(115))));
    // Needed for the same reason of order: the full red of the variant would otherwise win over
    // the general disabled fill.
    rule("QPushButton[variant=\"error\"]:disabled",
         QStringLiteral("background: %1; color: %2;").arg(css(withOpacity(s.error, 0.4)), css(s.onError)));
    // Radius 28 makes a circle of a 56 pixel button, such as a 24 pixel icon with 16 of padding on
    // both sides. AppStyle repeats this radius for its focus ring, as it does the 12 of toggles
    // and the 8 of other buttons: change them together.
    rule("QPushButton[variant=\"fab\"]", QStringLiteral("background: %1; color: %2; border-radius: 28px; padding: 16px;")
                                             .arg(css(withOpacity(s.secondary, 0.9)), css(withOpacity(s.onSurface, 0.9))));
    rule("QPushButton[toggle=\"true\"]", QStringLiteral("background: transparent; color: %1; border: 2px solid %1; "
                                                        "border-radius: 12px; padding: 4px 8px; font-size: 14px;")
                                             .arg(onSurface));
    rule("QPushButton[toggle=\"true\"]:checked", QStringLiteral("background: %1;").arg(css(theme.selectedFill)));
    rule("QPushButton[toggle=\"true\"]:hover", QStringLiteral("border-color: %1;").arg(tertiary));
    // Weighs as much as the toggle's hover rule and comes after it, so the border does not light
    // up under the pointer while editing is off.
    rule("QPushButton[toggle=\"true\"][editing=\"false\"]", QStringLiteral("border-color: %1;").arg(focused));
    rule("QPushButton[toggle=\"true\"][editing=\"false\"]:checked", QStringLiteral("background: %1;").arg(focused));
    // The border is the room of the focus ring: transparent until focused.
    rule("QToolButton", QStringLiteral("background: transparent; border: 2px solid transparent; border-radius: 8px; "
                                       "padding: 2px; color: %1;")
                            .arg(onSurface));
    rule("QToolButton:hover", QStringLiteral("background: %1;").arg(hover));
    rule("QToolButton:pressed", QStringLiteral("background: %1;").arg(focused));
    rule("QToolButton[variant=\"circle\"]", QStringLiteral("border: 1px solid %1; padding: 1px;").arg(secondary));
    rule(keyFocus("QToolButton"), QStringLiteral("border-color: %1;").arg(mark));
    // Lets a widget of another kind opt in to the ring through a property. The border is there
    // from the start, so the contents do not move when it takes colour.
    rule("QWidget[focusFrame=\"true\"]", "border: 2px solid transparent; border-radius: 8px;");
    rule(keyFocus("QWidget[focusFrame=\"true\"]"), QStringLiteral("border-color: %1;").arg(mark));
    // The focused ring takes the pixel of padding the thin one leaves.
    rule(keyFocus("QToolButton[variant=\"circle\"]"), QStringLiteral("border: 2px solid %1; padding: 0px;").arg(mark));
    // On the primary bars and on the snack message, in their text colour.
    rule(QStringLiteral("*[primaryBar=\"true\"] ") + keyFocus("QToolButton") + ", " +
             QStringLiteral("QCalendarWidget QWidget#qt_calendar_navigationbar ") + keyFocus("QToolButton"),
         QStringLiteral("border-color: %1;").arg(primaryFixed));
    rule(QStringLiteral("QFrame#snackBar ") + keyFocus("QToolButton"),
         QStringLiteral("border-color: %1;").arg(css(s.onInverseSurface)));

    // Text fields.
    const QString fields = "QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox, QComboBox, "
                           "QDateEdit, QTimeEdit, QDateTimeEdit";
    rule(fields, QStringLiteral("background: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: 12px 16px; "
                                "selection-background-color: %4; selection-color: %5;")
                     .arg(fieldFill, onSurface, secondary, tertiary, primaryFixed));
    rule("QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, "
         "QComboBox:focus, QDateEdit:focus, QTimeEdit:focus, QDateTimeEdit:focus",
         QStringLiteral("border: 2px solid %1;").arg(mark));
    rule("QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled, QSpinBox:disabled, QDoubleSpinBox:disabled, "
         "QComboBox:disabled, QDateEdit:disabled, QTimeEdit:disabled, QDateTimeEdit:disabled",
         QStringLiteral("border-color: %1; color: %2;").arg(css(s.primary), readOnlyText));
    // Step buttons: each half of the field's end, with its arrow.
    rule("QAbstractSpinBox::up-button, QAbstractSpinBox::down-button",
         "subcontrol-origin: border; width: 28px; border: none; background: transparent; border-radius: 4px;");
    // The margin is zero on the inner edge, so the two buttons meet in the middle. They are placed
    // from the field's border edge, so they stay put when the border grows from 1 to 2 pixels on
    // focus.
    rule("QAbstractSpinBox::up-button", "subcontrol-position: top right; margin: 4px 4px 0px 0px;");
    rule("QAbstractSpinBox::down-button", "subcontrol-position: bottom right; margin: 0px 4px 4px 0px;");
    rule("QAbstractSpinBox::up-button:hover, QAbstractSpinBox::down-button:hover",
         QStringLiteral("background: %1;").arg(hover));
    rule("QAbstractSpinBox::up-button:pressed, QAbstractSpinBox::down-button:pressed",
         QStringLiteral("background: %1;").arg(focused));
    rule("QAbstractSpinBox::up-arrow",
         QStringLiteral("image: url(:/assets/icons/step_up_%1.svg); width: 12px; height: 12px;").arg(s.dark ? "white" : "black"));
    rule("QAbstractSpinBox::down-arrow",
         QStringLiteral("image: url(:/assets/icons/step_down_%1.svg); width: 12px; height: 12px;").arg(s.dark ? "white" : "black"));
    // Placed after the focus and disabled rules, which weigh the same, so the error colour wins. A
    // focused field with an error keeps the 2 pixel border of the focus, in the error colour.
    rule("QLineEdit[error=\"true\"], QTextEdit[error=\"true\"], QPlainTextEdit[error=\"true\"], QComboBox[error=\"true\"]",
         QStringLiteral("border-color: %1;").arg(css(s.error)));
    // Fields that float their label onto the top border leave room above it.
    rule("QLineEdit[floating=\"true\"]", "margin-top: 8px; padding-top: 14px; padding-bottom: 10px;");
    rule("QPlainTextEdit[floating=\"true\"]", "margin-top: 8px; padding-top: 12px; padding-bottom: 4px;");
    // Those fields draw their outline themselves, open under the label: the
    // border keeps its width here but takes no colour.
    rule("QLineEdit[floating=\"true\"], QLineEdit[floating=\"true\"]:focus, QLineEdit[floating=\"true\"]:disabled, "
         "QLineEdit[floating=\"true\"][error=\"true\"], QPlainTextEdit[floating=\"true\"], "
         "QPlainTextEdit[floating=\"true\"]:focus, QPlainTextEdit[floating=\"true\"]:disabled, "
         "QPlainTextEdit[floating=\"true\"][error=\"true\"]",
         "border-color: transparent;");
    rule("QLineEdit[borderless=\"true\"], QLineEdit[borderless=\"true\"]:focus", "border: none;");
    rule("QComboBox QAbstractItemView", QStringLiteral("background: %1; color: %2; selection-background-color: %3;")
                                            .arg(surface, onSurface, hover));
    // A completer's list is a window of its own: it needs a fill of its own.
    rule("QListView#completerPopup",
         QStringLiteral("background: %1; color: %2; selection-background-color: %3; border: 1px solid %2;")
             .arg(surface, onSurface, hover));

    // Check boxes, radio buttons and switches; the focus ring goes round
    // the box and its text.
    rule("QCheckBox, QRadioButton", "border: 2px solid transparent; border-radius: 6px; padding: 2px;");
    rule(keyFocus("QCheckBox") + ", " + keyFocus("QRadioButton"), QStringLiteral("border-color: %1;").arg(mark));
    rule("QCheckBox::indicator", QStringLiteral("width: 16px; height: 16px; border: 2px solid %1; border-radius: 3px;")
                                     .arg(onSurface));
    rule("QCheckBox::indicator:checked", QStringLiteral("background: %1; border-color: %1; image: url(%2);").arg(secondary, check));
    // 16 pixels and a 2 pixel border on both sides make 20, so radius 10 gives a circle.
    rule("QRadioButton::indicator", QStringLiteral("width: 16px; height: 16px; border: 2px solid %1; border-radius: 10px;")
                                        .arg(onSurface));
    // The dot is a gradient: solid up to 55% of the radius, clear from 60% on. The short ramp
    // between the two softens its edge.
    rule("QRadioButton::indicator:checked",
         QStringLiteral("border-color: %1; background: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5, "
                        "stop: 0 %1, stop: 0.55 %1, stop: 0.6 transparent, stop: 1 transparent);")
             .arg(secondary));
    // A switch is a check box with a property. With its borders the indicator measures 44 x 26, so
    // radius 13 rounds the ends into half circles.
    rule("QCheckBox[switch=\"true\"]::indicator",
         QStringLiteral("width: 40px; height: 22px; border: 2px solid %1; border-radius: 13px; background: %2; "
                        "image: url(:/assets/icons/switch_off.svg);")
             .arg(css(s.outlineVariant), fieldFill));
    // The image has to be named again: the rule above outranks the plain check mark by its place,
    // so a switch that is on would otherwise show the picture for off.
    rule("QCheckBox[switch=\"true\"]::indicator:checked",
         QStringLiteral("border-color: %1; background: %2; image: url(:/assets/icons/switch_on.svg);").arg(secondary, fieldFill));

    // Tabs, progress and sliders.
    rule("QTabWidget::pane", "border: none;");
    rule("QTabBar::tab", QStringLiteral("background: transparent; color: %1; padding: 8px 14px 10px 14px; "
                                        "border: 2px solid transparent;")
                             .arg(onSurface));
    // Colours just the bottom of the border that surrounds the tab, which gives the underline
    // without changing the tab's size.
    rule("QTabBar::tab:selected",
         QStringLiteral("color: %1; border-bottom-color: %2;").arg(css(theme.secondaryText), secondary));
    // Written out instead of using keyFocus, because ::tab has to stand between the property and
    // the state. The ring colours the four sides, the underline of the selected tab included.
    rule(QStringLiteral("QTabBar[focusVisible=\"true\"]::tab:focus"), QStringLiteral("border-color: %1;").arg(mark));
    // The transparent text colour hides the percentage, which has no room in a bar 4 pixels high.
    rule("QProgressBar", QStringLiteral("background: %1; border: none; border-radius: 2px; max-height: 4px; color: transparent;")
                             .arg(fieldFill));
    rule("QProgressBar::chunk", QStringLiteral("background: %1; border-radius: 2px;").arg(tertiary));
    rule("QSlider::groove:horizontal", QStringLiteral("height: 4px; background: %1; border-radius: 2px;").arg(fieldFill));
    rule("QSlider::sub-page:horizontal", QStringLiteral("background: %1; border-radius: 2px;").arg(secondary));
    // A slider that runs from the right fills the part right of its handle.
    rule("QSlider[fillsFromRight=\"true\"]::sub-page:horizontal", "background: transparent;");
    rule("QSlider[fillsFromRight=\"true\"]::add-page:horizontal",
         QStringLiteral("background: %1; border-radius: 2px;").arg(secondary));
    // The negative margin lets the handle stand out from its groove: 4 + 6 + 6 gives a height of
    // 16, and 12 plus two borders of 2 a width of 16, so radius 8 makes it round.
    rule("QSlider::handle:horizontal",
         QStringLiteral("background: %1; width: 12px; border: 2px solid %1; margin: -6px 0; border-radius: 8px;")
             .arg(secondary));
    rule(QStringLiteral("QSlider[focusVisible=\"true\"]::handle:horizontal:focus"),
         QStringLiteral("border-color: %1;").arg(mark));

    // Scrolling, lists, menus and tool tips.
    rule("QScrollArea, QScrollArea > QWidget > QWidget", "background: transparent; border: none;");
    rule("QScrollBar:vertical", "background: transparent; width: 8px; margin: 0;");
    rule("QScrollBar:horizontal", "background: transparent; height: 8px; margin: 0;");
    // The minimum length keeps the handle large enough to grab in a very long list.
    rule("QScrollBar::handle", QStringLiteral("background: %1; border-radius: 4px; min-height: 24px; min-width: 24px;")
                                   .arg(off));
    // Removes the arrows and the page areas, so the handle has the whole length of the bar to
    // itself.
    rule("QScrollBar::add-line, QScrollBar::sub-line, QScrollBar::add-page, QScrollBar::sub-page",
         "background: none; border: none; width: 0; height: 0;");
    rule("QListView, QTreeView, QTableView", "background: transparent; border: none;");
    // The text colour is set along with the fill: the palette's highlighted text is white in both
    // schemes and would hardly show on the pale tint of the light one.
    rule("QListView::item:selected, QTreeView::item:selected, QTableView::item:selected",
         QStringLiteral("background: %1; color: %2;").arg(hover, onSurface));
    rule("QMenu", QStringLiteral("background: %1; border: 1px solid %2; padding: 4px;").arg(surface, css(s.outlineVariant)));
    // The current entry (keys or pointer) is ringed in the focus mark's
    // colour; the transparent ring keeps the text in place.
    rule("QMenu::item", "padding: 6px 14px; border: 2px solid transparent; border-radius: 4px;");
    rule("QMenu::item:selected", QStringLiteral("background: %1; border-color: %2;").arg(hover, tertiary));
    // For widgets placed inside a menu, which the item rule above does not reach. They are marked
    // through a property and look like a current entry.
    rule("QMenu QWidget[menuCurrent=\"true\"]",
         QStringLiteral("background: %1; border: 2px solid %2; border-radius: 4px;").arg(hover, tertiary));
    // The light theme gives the border the colour of the fill, which keeps the size equal in both
    // themes; the dark one draws a visible outline.
    rule("QToolTip", QStringLiteral("background: %1; color: %2; border: 1px solid %3; padding: 4px;")
                         .arg(css(tooltipColors(s).first), css(tooltipColors(s).second),
                              css(s.dark ? s.outlineVariant : tooltipColors(s).first)));

    // Date picker.
    rule("QCalendarWidget QWidget#qt_calendar_navigationbar", QStringLiteral("background: %1;").arg(css(s.primary)));
    rule("QCalendarWidget QWidget#qt_calendar_navigationbar QToolButton", QStringLiteral("color: %1;").arg(primaryFixed));
    // The year field edits in place in the navigation bar: a field's padding
    // would leave its digits no room.
    rule("QCalendarWidget QSpinBox", "padding: 0px 2px; margin: 2px 0px; border-width: 1px; border-radius: 4px;");
    // Overrides the 28 pixels of the general step buttons, which would cover most of the small
    // year field.
    rule("QCalendarWidget QSpinBox::up-button, QCalendarWidget QSpinBox::down-button", "width: 16px; margin: 1px;");
    rule("QCalendarWidget QAbstractItemView", QStringLiteral("background: %1; color: %2; selection-background-color: %3; "
                                                             "selection-color: %4;")
                                                  .arg(surface, onSurface, tertiary, primaryFixed));

    // Snack message.
    rule("QFrame#snackBar", QStringLiteral("background: %1; border-top-left-radius: 12px; border-top-right-radius: 12px;")
                                .arg(css(s.inverseSurface)));
    // The labels need a colour of their own: the general QWidget rule would give them the window's
    // text colour, which in the light theme is black on a nearly black bar.
    rule("QFrame#snackBar QLabel", QStringLiteral("color: %1; font-size: 16px; background: transparent;")
                                       .arg(css(s.onInverseSurface)));
    return sheet;
}

// Until one is applied, the dark theme, made when first asked for.
struct ThemeInForce {
    // While false, the theme below is stale or empty and must not be read; currentTheme fills it
    // in first.
    bool set = false;
    AppTheme theme;
};

ThemeInForce &themeInForce()
{
    // Created at the first call, so it does not depend on the order in which static objects are
    // initialised.
    static ThemeInForce inForce;
    return inForce;
}

} // namespace

ColorScheme lightColorScheme()
{
    ColorScheme s = baseScheme();
    // The flag is not worked out from the surface colour. It picks the tooltip colours, the icon
    // variants and the focus mark, so it has to agree with the colours set below.
    s.dark = false;
    s.surface = Qt::white;
    s.onSurface = Qt::black;
    // The inverse pair is the surface and text of the other scheme; the dark scheme mirrors this.
    // A change to one surface belongs in both places.
    s.inverseSurface = QColor::fromRgba(0xFF1E1E1E);
    s.onInverseSurface = Qt::white;
    return s;
}

ColorScheme darkColorScheme()
{
    ColorScheme s = baseScheme();
    s.dark = true;
    s.surface = QColor::fromRgba(0xFF1E1E1E);
    s.onSurface = Qt::white;
    s.inverseSurface = Qt::white;
    s.onInverseSurface = Qt::black;
    return s;
}

AppTheme themeFromColorScheme(const ColorScheme &scheme)
{
    // A scheme without a tertiary colour uses its secondary one.
    const QColor tertiary = scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
    ColorScheme s = scheme;
    // Put back into the copy, so that the palette and the style sheet use the substitute as well.
    // The caller's scheme stays unchanged.
    s.tertiary = tertiary;

    // Only computes a value; nothing changes on screen until it is passed to applyTheme.
    AppTheme theme;
    theme.scheme = s;
    // These four are tints at partial opacity, so the same definitions suit a light and a dark
    // surface.
    theme.hintColor = withOpacity(tertiary, 0.3);
    theme.focusColor = withOpacity(s.secondary, 0.3);
    theme.disabledColor = withOpacity(s.onSurface, 0.3);
    theme.readOnlyTextColor = withOpacity(s.onSurface, 0.65);
    // Dark on the light surface, white on the dark one: at least 3:1 against
    // the surface, the title bar, the fields' fill and border and the
    // secondary fills (checked toggles, slider handles) in both schemes.
    theme.focusMarkColor = s.dark ? s.onSurface : s.primary;
    // Contrast is measured against what the eye sees, so the translucent fills are first laid over
    // the surface: the orange at 0.05 on white comes to about (254, 248, 242). The opacities
    // repeat those of the card and field fills in the style sheet; change them together, or the
    // text is checked against the wrong background.
    const QColor card = seenOver(withOpacity(s.secondary, 0.05), s.surface);
    const QColor field = seenOver(withOpacity(tertiary, 0.2), s.surface);
    // Measured against the places where error text appears. The plain error red reaches only about
    // 2.3:1 on the dark surface; it stays in use for fills and borders.
    theme.errorText = readableOn(s.error, {s.surface, card, field}, kTextContrast);
    // Also on the light tint a text button of its colour takes under the pointer.
    theme.secondaryText = readableOn(s.secondary, {s.surface, card, seenOver(withOpacity(s.secondary, 0.1), s.surface)},
                                     kTextContrast);
    theme.tertiaryText = readableOn(tertiary, {s.surface, card}, kTextContrast);
    theme.mutedText = readableOn(s.outlineVariant, {s.surface, card}, kTextContrast);
    // The selected menu entry lies on a tint of itself.
    theme.secondaryOnPrimary =
        readableOn(s.secondary, {s.primary, seenOver(withOpacity(s.secondary, 0.1), s.primary)}, kTextContrast);
    // The roles are reversed here: the result is a background, and the list names the text that
    // lies on it. White on the plain orange reaches about 3.1:1.
    theme.secondaryFill = readableOn(s.secondary, {s.primaryFixed}, kTextContrast);
    // The text on a checked toggle is black in the light scheme and white in the dark one, so the
    // two schemes may need different fills.
    theme.selectedFill = readableOn(s.secondary, {s.onSurface}, kTextContrast);
    // These two come last, the palette before the sheet, because they read the colours assigned
    // above.
    theme.palette = paletteFor(theme);
    theme.styleSheet = styleSheetFor(theme);
    return theme;
}

AppTheme lightTheme()
{
    // Builds the whole theme at every call, style sheet included. Code that needs just the colours
    // in use reads currentTheme instead.
    return themeFromColorScheme(lightColorScheme());
}

AppTheme darkTheme()
{
    return themeFromColorScheme(darkColorScheme());
}

const AppTheme &currentTheme()
{
    ThemeInForce &inForce = themeInForce();
    if (!inForce.set) {
        // Fills the holder only: the application's palette and style sheet stay as they are until
        // applyTheme runs.
        inForce.theme = darkTheme();
        inForce.set = true;
    }
    // Refers to the holder itself, so a reference kept across applyTheme shows the new theme. Copy
    // the theme to keep the old colours.
    return inForce.theme;
}

void applyTheme(const AppTheme &theme)
{
    // Stored first, because setting the palette and the sheet makes widgets restyle, and their
    // code may ask currentTheme for colours.
    themeInForce().theme = theme;
    themeInForce().set = true;
    // The style goes in before the palette and the sheet, so that both are applied on top of it.
    // Later calls find it installed and leave it.
    AppStyle::install();
    installFocusVisibility();
    QApplication::setPalette(theme.palette);
    // Makes Qt parse the sheet and polish the widgets again, which is costly; StartApp therefore
    // calls this on a change of brightness, not at every rebuild.
    qApp->setStyleSheet(theme.styleSheet);
}

void resetThemeInForce()
{
    // Clears the flag alone: widgets keep the look they have, and the next call of currentTheme
    // builds the dark theme anew.
    themeInForce().set = false;
}

} // namespace trevalo
