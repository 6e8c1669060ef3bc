/*
 * Builds the body of the tutorial sheet, a column of text with an optional video, and hands it to
 * openTitledSheet().
 */
#include "widget/post/tutorial_widget.h"

#include "generated/l10n.h"
#include "widget/kit/display_support.h"
#include "widget/kit/draggable_sheet.h"
#include "widget/kit/video_player.h"

#include <QVBoxLayout>

namespace trevalo {

namespace {

constexpr qreal kCornerRadius = 20;
constexpr qreal kMaxSheetWidth = 640;

} // namespace

DraggableSheet *showTutorialWidget(QWidget *context, const QString &text, const QString &videoId)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *label = new SchemeText(text, {.pixelSize = 16, .alignment = Qt::AlignJustify, .wrap = true}, body);
    label->setObjectName(QStringLiteral("tutorialText"));
    column->addWidget(label);
    column->addSpacing(16);

    // Without an id no player is made, and the body ends with the 16 pixel gap below the text.
    if (!videoId.isEmpty())
        column->addWidget(new YoutubePlayerWidget(videoId, true, body));

    // The title is passed as a member of S instead of a finished string.
    return openTitledSheet(context, &S::tutorialTitle, body, kCornerRadius, kMaxSheetWidth);
}

} // namespace trevalo
