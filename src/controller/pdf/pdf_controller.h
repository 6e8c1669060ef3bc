#pragma once

// The PDF engine: a training or a diet as an A4 document. The export run
// (widget/post/pdf_export.h) asks here for the header and footer and, for
// each training day or diet meal, its blocks (pdf_content.cpp), and adds
// each day or meal to a pdf::Document as a group that starts a page
// (pdf_document.h). A text block is shaped when it is made (pdf_text.h:
// fonts per script, HarfBuzz shaping, bidi order); a group is measured and
// split over pages when it is added; save() turns the pages into libharu
// objects, embeds the font subsets and gives back the bytes, which the run
// writes to the file.

#include "controller/pdf/pdf_document.h"
#include "controller/picture_fetcher.h"
#include "model/diet.h"
#include "model/post.h"
#include "model/training.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <vector>

namespace trevalo {

// Shapes the document's texts for the interface language and lays the document out in its direction
// (mirrored for a right-to-left language); each builder calls it first.
void usePdfTextLanguage();

// The blocks repeated on every page: logo, author (and recipient), kind,
// title and summary; the application's name and the export date.
QCoro::Task<pdf::BlockPtr> buildHeader(std::shared_ptr<const Post> post);
pdf::BlockPtr buildFooter();
// The application logo's PNG bytes.
QByteArray loadLocalImage();

// The blocks of one training day and of one diet meal; number counts from 1.
QCoro::Task<std::vector<pdf::BlockPtr>> buildContentTrainingDay(TrainingDay day, int number);
QCoro::Task<std::vector<pdf::BlockPtr>> buildContentDiet(DietMeal meal, int number);

// Sends the export notice to the post's author, unless that is the signed-in
// user. Not awaited; its outcome is ignored.
void notification(const Post &post);

// The file name of an export: the title made safe as one name (path
// separators, NUL, control characters and < > : " | ? * replaced by "_"),
// cut at a character boundary so that the whole name fits 255 UTF-8 bytes.
QString pdfFileName(const QString &title, const QDate &date);
// The same name as messages show it: set apart from the text around it, with the title set apart inside it.
// For display only.
QString pdfFileNameShown(const QString &title, const QDate &date);

// Kilojoules of a kilocalorie amount, rounded to the nearest whole number.
qint64 kilojoulesOf(qint64 kilocalories);
// Grams with exactly two decimals and a point.
QString gramsText(double grams);

// Today's date for the footer and the file name; tests fix it.
QDate pdfExportDate();
void setPdfExportDateSource(std::function<QDate()> source);

} // namespace trevalo
