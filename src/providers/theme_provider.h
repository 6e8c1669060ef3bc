#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

class QWidget;

namespace trevalo {

// Holds whether the dark theme is on. Dark from construction until the
// stored choice (or, with none stored, the desktop's brightness) has been
// loaded; notifies through changed().
class ThemeProvider : public QObject {
    Q_OBJECT
public:
    explicit ThemeProvider(QObject *parent = nullptr);

    bool isDarkMode() const { return isDarkMode_; }
    // Flips the theme, stores the choice, then notifies.
    QCoro::Task<void> toggleTheme();

    // The holder of the frame the widget belongs to; without a widget, or
    // for one outside any frame, the holder of the frame in use. Null when
    // no frame exists.
    static ThemeProvider *of(const QWidget *widget = nullptr);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> loadTheme();

    bool isDarkMode_ = true;
};

} // namespace trevalo
