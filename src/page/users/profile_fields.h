#pragma once

#include <QString>

class QHBoxLayout;
class QWidget;

namespace trevalo {

class CustomButtonWithDialogWidget;
class OutlinedTextEdit;
class UnitNumberField;

// The profile entries the account page and the assistant share.

inline constexpr int kProfileDescriptionMax = 500;
inline constexpr int kProfileDescriptionLines = 5;

// The description: plain text of at most kProfileDescriptionMax characters, one
// to kProfileDescriptionLines lines high, with its counter.
OutlinedTextEdit *profileDescriptionField(QWidget *parent, const QString &objectName);
UnitNumberField *profileHeightField(QWidget *parent, const QString &objectName);

// The weight with the button that explains it beside it.
struct ProfileWeightRow {
    QHBoxLayout *layout = nullptr;
    UnitNumberField *field = nullptr;
    CustomButtonWithDialogWidget *info = nullptr;
};
ProfileWeightRow profileWeightRow(QWidget *parent, const QString &objectName, const QString &icon);

} // namespace trevalo
