#pragma once

#include "generated/l10n.h"

#include <QString>

#include <functional>

class QWidget;

namespace trevalo {

// The one way a screen follows the interface language: `apply` sets the
// widget's texts (and whatever else depends on the language) from the
// current messages. It runs now and again on every language change while
// `owner` lives, whether the owner is shown, hidden or below the top page.
void followLanguage(QWidget *owner, std::function<void()> apply);

// A message without arguments, as the accessor names it (&S::buttonOk).
using Message = QString (S::*)() const;

// Keeps a widget's text (setText, setLabel, setToolTip...) on the message
// in the current language.
template <typename W>
void translate(W *widget, void (W::*set)(const QString &), Message message)
{
    followLanguage(widget, [widget, set, message] { (widget->*set)((S::current().*message)()); });
}

} // namespace trevalo
