#pragma once

#include "generated/l10n.h"

#include <QString>

#include <functional>
#include <type_traits>

class QWidget;

namespace trevalo {

// The one way a screen follows the interface language: `apply` sets the
// widget's texts (and whatever else depends on the language) from the
// current messages. It runs now and again on every language change while
// `owner` lives, whether the owner is shown, hidden or below the top page.
void followLanguage(QWidget *owner, std::function<void()> apply);
// The same without the first run, for what was just built in the current
// language.
void whenLanguageChanges(QWidget *owner, std::function<void()> apply);

// A message without arguments, as the accessor names it (&S::buttonOk).
using Message = QString (S::*)() const;

// Keeps a widget's text (setText, setLabel, setToolTip...) on the message
// in the current language; the setter may be one of a base class.
template <typename W, typename Owner>
void translate(W *widget, void (Owner::*set)(const QString &), Message message)
{
    static_assert(std::is_base_of_v<Owner, W>, "the setter belongs to the widget");
    followLanguage(widget, [widget, set, message] { (widget->*set)((S::current().*message)()); });
}

} // namespace trevalo
