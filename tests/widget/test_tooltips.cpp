// Tooltips in both themes: never a white box on the dark theme, and their
// text readable on their background.
#include "styles/app_theme.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cmath>

namespace test_tooltips {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted. The
// weights add up to 1, so black gives 0 and white gives 1.
double luminance(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// WCAG contrast ratio. The lighter colour goes on top, so the order of the arguments does not
// matter: equal colours give 1, black and white give 1.05 / 0.05 = 21.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

TEST(Tooltips, DarkOnBothThemesAndReadable)
{
    // Style sheet and palette belong to the whole application, so they are kept and put back for
    // the tests that follow.
    const QString sheet = qApp->styleSheet();
    const QPalette palette = QApplication::palette();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        applyTheme(dark ? darkTheme() : lightTheme());
        QPushButton button(QStringLiteral("Reload"));
        button.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&button, 20000));
        QToolTip::showText(button.mapToGlobal(QPoint(4, 4)), QStringLiteral("Reload the page"), &button);
        QWidget *tip = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // Qt offers no access to its tooltip label, so it is found among the top-level windows
            // by object name.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("qtooltip_label") && w->isVisible())
                    tip = w;
            return tip != nullptr;
        }));
        const QImage shown = tip->grab().toImage();
        // Taken from the grabbed image near the right edge, so it is the colour really painted.
        // The text colour comes from the palette, since smoothed glyphs have no single pixel
        // colour.
        const QColor background = shown.pixelColor(shown.width() - 3, shown.height() / 2);
        const QColor text = tip->palette().color(QPalette::WindowText);
        EXPECT_LT(luminance(background), 0.2) << background.name().toStdString();
        // 4.5 is the WCAG AA minimum for normal text.
        EXPECT_GE(contrast(background, text), 4.5) << background.name().toStdString() << " / "
                                                   << text.name().toStdString();
        QToolTip::hideText();
        QApplication::processEvents();
    }
    qApp->setStyleSheet(sheet);
    QApplication::setPalette(palette);
    resetThemeInForce();
}

} // namespace test_tooltips
