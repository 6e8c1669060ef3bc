#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

#include <functional>

namespace trevalo {

// An icon from ":/assets/icons/<name>.svg" (or the resource path name when it
// starts with ':'), tinted at every paint with the
// colour the function gives, so it follows theme changes. Without a function
// it takes the current theme's on-surface colour. The arrows and chevrons
// are drawn mirrored while the application's layout is right to left.
QIcon themedIcon(const QString &name, std::function<QColor()> color = {});
// The same icon always in one colour.
QIcon coloredIcon(const QString &name, const QColor &color);

} // namespace trevalo
