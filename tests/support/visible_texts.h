#pragma once

// What a user reads on a widget tree, and which of it is still in another
// language.

#include "generated/l10n.h"
#include "widget/kit/display_support.h"
#include "widget/kit/elided_label.h"
#include "widget/kit/outlined_field.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QStringList>
#include <QWidget>

namespace trevalo::testing {

// The texts of the widgets below root that show when root does: labels,
// buttons, field labels and placeholders, group titles, tooltips and
// accessible names.
inline QStringList visibleTexts(const QWidget &root)
{
    QStringList texts;
    const auto add = [&texts](const QString &text) {
        if (!text.trimmed().isEmpty())
            texts.append(text);
    };
    for (QWidget *w : root.findChildren<QWidget *>()) {
        if (!w->isVisibleTo(&root))
            continue;
        if (auto *label = qobject_cast<QLabel *>(w))
            add(label->text());
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            add(button->text());
        else if (auto *group = qobject_cast<QGroupBox *>(w))
            add(group->title());
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            add(edit->placeholderText());
        if (auto *field = qobject_cast<OutlinedLineEdit *>(w))
            add(field->label());
        if (auto *field = qobject_cast<OutlinedTextEdit *>(w))
            add(field->label());
        if (auto *text = qobject_cast<SchemeText *>(w))
            add(text->text());
        if (auto *text = qobject_cast<ElidedLabel *>(w))
            add(text->text());
        add(w->toolTip());
        add(w->accessibleName());
    }
    return texts;
}

// Every message without arguments in the loaded language, by key.
inline QHash<QString, QString> messageTexts()
{
    QHash<QString, QString> texts;
    const S &s = S::current();
    for (const S::Accessor &accessor : S::accessors())
        if (accessor.argumentCount == 0)
            texts.insert(QString::fromLatin1(accessor.key), accessor.call(s, {}));
    return texts;
}

// The texts of `before` (one language's messages) that the other language
// says differently: showing one of them after the switch is stale.
inline QSet<QString> staleTexts(const QHash<QString, QString> &before, const QHash<QString, QString> &after)
{
    QSet<QString> afterTexts;
    for (const QString &text : after)
        afterTexts.insert(text);
    QSet<QString> stale;
    for (auto it = before.begin(); it != before.end(); ++it)
        if (after.value(it.key()) != it.value() && !afterTexts.contains(it.value()))
            stale.insert(it.value());
    return stale;
}

} // namespace trevalo::testing
