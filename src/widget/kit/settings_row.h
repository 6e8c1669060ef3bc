#pragma once

class QWidget;

namespace trevalo {

// The language selector, the theme button and the version button (which
// opens the change log). context reaches the frame's theme holder and
// navigator.
QWidget *rowSettingsAppAndVersion(QWidget *context, QWidget *parent = nullptr);

} // namespace trevalo
