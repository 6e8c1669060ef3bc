#pragma once

#include <QString>

class QHBoxLayout;
class QWidget;

namespace trevalo {

class CustomButtonWithDialogWidget;
class OutlinedLineEdit;
class UnitNumberField;

// The profile entries the account page and the assistant share.

inline constexpr int kProfileDescriptionMax = 500;

// The description, at most kProfileDescriptionMax characters.
OutlinedLineEdit *profileDescriptionField(QWidget *parent, const QString &objectName);
UnitNumberField *profileHeightField(QWidget *parent, const QString &objectName);

// The weight with the button that explains it beside it.
struct ProfileWeightRow {
    QHBoxLayout *layout = nullptr;
    UnitNumberField *field = nullptr;
    CustomButtonWithDialogWidget *info = nullptr;
};
ProfileWeightRow profileWeightRow(QWidget *parent, const QString &objectName, const QString &icon);

} // namespace trevalo
