#pragma once

#include <QString>

class QWidget;

namespace trevalo {

class DraggableSheet;

// Opens the tutorial sheet over the window of context and returns at once:
// the title "Instructions", the text (justified) and, when videoId is not
// empty, the expandable player of that video below it.
DraggableSheet *showTutorialWidget(QWidget *context, const QString &text, const QString &videoId);

} // namespace trevalo
