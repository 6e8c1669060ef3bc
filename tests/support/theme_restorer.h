/*
 * The constructor copies the application's style sheet and palette; the destructor compares that
 * sheet with those of the light and dark themes. A match is applied again as a whole theme,
 * otherwise both saved values go back directly and resetThemeInForce follows.
 */
#pragma once

#include "styles/app_theme.h"

#include <QApplication>
#include <QPalette>
#include <QString>

namespace trevalo::testing {

// Puts back the look the process had before the test.
class ThemeRestorer {
public:
    ThemeRestorer() : sheet_(qApp->styleSheet()), palette_(QApplication::palette()) {}
    ~ThemeRestorer()
    {
        for (const AppTheme &theme : {lightTheme(), darkTheme()}) {
            if (theme.styleSheet == sheet_) {
                applyTheme(theme);
                return;
            }
        }
        qApp->setStyleSheet(sheet_);
        QApplication::setPalette(palette_);
        resetThemeInForce();
    }
    ThemeRestorer(const ThemeRestorer &) = delete;
    ThemeRestorer &operator=(const ThemeRestorer &) = delete;

private:
    QString sheet_;
    QPalette palette_;
};

} // namespace trevalo::testing
