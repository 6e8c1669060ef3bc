#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

namespace trevalo {

// The colour roles of a scheme (Material 3 names). onPrimary is the fill of
// raised buttons and primaryFixed the text on such fills and on primary
// headers.
struct ColorScheme {
    bool dark = false;
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor tertiary;
    QColor error;
    QColor onError;
    QColor surface;
    QColor onSurface;
    QColor inverseSurface;
    QColor onInverseSurface;
    QColor primaryFixed;
    QColor primaryFixedDim;
    QColor outline;
    QColor outlineVariant;
    QColor shadow;
};

ColorScheme lightColorScheme();
ColorScheme darkColorScheme();

// A scheme made into what Qt draws with: a palette and one style sheet for
// every widget kind the program uses. Widgets that paint themselves take
// their colours from here too.
struct AppTheme {
    ColorScheme scheme;
    QPalette palette;
    QString styleSheet;
    QColor hintColor;     // tertiary at 30 %
    QColor focusColor;    // secondary at 30 %
    QColor disabledColor; // on surface at 30 %: disabled buttons, scroll bars
    // Text that is shown but cannot be changed (disabled fields and labels,
    // a post opened for reading): on surface at 65 %, above 4.5:1 on the
    // surface and on the fields' fill in both schemes.
    QColor readOnlyTextColor;
    // The keyboard focus mark: at least 3:1 against the surface in both
    // schemes.
    QColor focusMarkColor;
    // Scheme colours drawn as text or icons, at the lightness that reads
    // (4.5:1) on what they are drawn on: the scheme's own colour where it
    // already does.
    QColor errorText;          // error: messages on the surface, cards and fields
    QColor secondaryText;      // secondary: selected tabs, links in text, arrows on the surface and cards
    QColor tertiaryText;       // tertiary: links on the surface and cards
    QColor mutedText;          // outline variant: dates, list ends on the surface and cards
    QColor secondaryOnPrimary; // secondary against primary: the selected menu entry, the chosen day under primary text
    // The secondary colour as a fill under text: under primary fixed (filled
    // secondary buttons, chosen tiles) and under on surface (checked
    // toggles, the chosen day).
    QColor secondaryFill;
    QColor selectedFill;
};

AppTheme themeFromColorScheme(const ColorScheme &scheme);
AppTheme lightTheme();
AppTheme darkTheme();

// The theme in force: the dark one until the frame applies another.
const AppTheme &currentTheme();
// Makes the theme the application's palette and style sheet.
void applyTheme(const AppTheme &theme);
// The dark theme in force again, as at the start, without applying it:
// a new frame applies its own after its first frame.
void resetThemeInForce();

// Style-sheet property values the theme knows; set them with
// widget->setProperty(name, value) before the widget is shown.
namespace style {
inline constexpr char kVariant[] = "variant"; // QPushButton: "text", "outlined", "fab", "error" (filled in the
                                              // error colour); default raised;
                                              // QToolButton: "circle" (a thin ring in the secondary colour)
inline constexpr char kRole[] = "role";       // text widgets: "titleLarge", "titleMedium", "bodyLarge", "dialogTitle", "dialogContent", "error"
inline constexpr char kCard[] = "card";       // QFrame: true for a card
inline constexpr char kSwitch[] = "switch";   // QCheckBox: true for a switch
inline constexpr char kError[] = "error";     // text fields: true while the value is wrong
} // namespace style

} // namespace trevalo
