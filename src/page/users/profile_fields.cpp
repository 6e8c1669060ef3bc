#include "page/users/profile_fields.h"

#include "generated/l10n.h"
#include "widget/custom_button_with_dialog.h"
#include "widget/outlined_field.h"
#include "widget/unit_field.h"

#include <QHBoxLayout>

namespace trevalo {

OutlinedTextEdit *profileDescriptionField(QWidget *parent, const QString &objectName)
{
    auto *field = new OutlinedTextEdit(parent);
    field->setObjectName(objectName);
    field->setLabel(S::current().userDescription());
    field->setLeadingIcon(QStringLiteral("description"));
    field->setMaxLength(kProfileDescriptionMax);
    field->setMaxLines(kProfileDescriptionLines);
    return field;
}

UnitNumberField *profileHeightField(QWidget *parent, const QString &objectName)
{
    auto *field = new UnitNumberField(UnitQuantity::Height, parent);
    field->setObjectName(objectName);
    field->setLabel(S::current().textfieldUserHeightLabel());
    field->setLeadingIcon(QStringLiteral("standing_person"));
    return field;
}

ProfileWeightRow profileWeightRow(QWidget *parent, const QString &objectName, const QString &icon)
{
    const S &s = S::current();
    ProfileWeightRow row;
    row.layout = new QHBoxLayout;
    row.layout->setSpacing(8);
    row.field = new UnitNumberField(UnitQuantity::Weight, parent);
    row.field->setObjectName(objectName);
    row.field->setLabel(s.textfieldUserWeightLabel());
    row.field->setLeadingIcon(icon);
    row.layout->addWidget(row.field, 1);
    row.info = new CustomButtonWithDialogWidget(s.dialogInfoTitle(), s.dialogInfoFieldWeight(), parent);
    row.layout->addWidget(row.info, 0, Qt::AlignVCenter);
    return row;
}

} // namespace trevalo
