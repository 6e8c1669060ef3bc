#pragma once

#include "widget/kit/outlined_field.h"

#include <QList>
#include <QString>

#include <functional>

class QHBoxLayout;
class QToolButton;
class QWidget;

namespace trevalo {

class BodyOutline;
class CustomButtonWithDialogWidget;
class OutlinedTextEdit;
class ToggleButtonGroup;
class UnitNumberField;

// The profile entries the account page and the assistant share.

namespace account {

// The largest avatar file taken, well within what the backend accepts.
constexpr qint64 kMaxAvatarBytes = 3 * 1024 * 1024;

// "" when the file is an image of at most kMaxAvatarBytes, else the message.
QString checkAvatarFile(const QString &path);

} // namespace account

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

// The birth date, read only: its own "dd-MM-yyyy" text is transparent; in
// front stands the date in the user's pattern, behind it the age.
class BirthdateField : public OutlinedLineEdit {
    Q_OBJECT
public:
    explicit BirthdateField(QWidget *parent = nullptr);

    // "34 years" behind the date; "¿? years" without a readable date.
    QString ageText() const;

Q_SIGNALS:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

// The sex choice: male and female signs over "Male" and "Female".
ToggleButtonGroup *profileSexGroup(QWidget *parent, const QString &objectName, std::function<void(int)> onPressed);

enum class ProfileContent { Trainings, Diets, Checks };
// Who may see one kind of content: an open padlock, a person pin and a
// closed padlock over "Any", "Coach" and "Nobody". A trainer has no coach:
// "Coach" shows greyed for one.
ToggleButtonGroup *profileVisibilityGroup(QWidget *parent, ProfileContent content, const QString &objectName,
                                          std::function<void(int)> onPressed);

// The complexion choice: three buttons, each a body outline in the theme's
// on-surface colour over "Thin", "Normal" or "Strong", and the information
// button in the title row (the page connects it).
struct ProfileComplexion {
    ToggleButtonGroup *group = nullptr;
    QToolButton *info = nullptr;
    QList<BodyOutline *> outlines;

    // The women's outlines, or the men's.
    void setWoman(bool woman) const;
};
ProfileComplexion profileComplexionGroup(QWidget *parent, const QString &objectName,
                                         std::function<void(int)> onPressed);

} // namespace trevalo
