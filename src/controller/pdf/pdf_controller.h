#pragma once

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

class QWidget;

namespace trevalo {

class AppDialog;

// Exports a training or a diet as an A4 PDF document in the user's documents
// folder, opens it and tells the post's author. Runs on its own; the caller
// does not wait. Other kinds of post are ignored.
void generatePDF(QWidget *context, std::shared_ptr<const Post> post);
// The same run, for callers that wait for it: it ends once the document was
// handed to the saver (which goes on alone) or dropped after Cancel.
QCoro::Task<void> runPdfExport(QWidget *context, std::shared_ptr<const Post> post);

// The progress dialog of a run ("pdfProgressDialog"), open and modal; its
// Cancel button closes it with QDialog::Rejected.
AppDialog *showGeneratingPDF(QWidget *context);

// Shapes the document's texts for the interface language; each builder calls it first.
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

// Writes the document as "<title> (dd-MM-yyyy).pdf" into the documents
// folder, asking before it replaces a file, reports the outcome in a snack
// message and opens the file.
QCoro::Task<void> savePDF(QWidget *context, QString title, std::shared_ptr<const pdf::Document> document);

// The file name of an export: the title made safe as one name (path
// separators, NUL, control characters and < > : " | ? * replaced by "_"),
// cut at a character boundary so that the whole name fits 255 UTF-8 bytes.
QString pdfFileName(const QString &title, const QDate &date);

// Kilojoules of a kilocalorie amount, rounded to the nearest whole number.
qint64 kilojoulesOf(qint64 kilocalories);
// Grams with exactly two decimals and a point.
QString gramsText(double grams);

// Today's date for the footer and the file name; tests fix it.
QDate pdfExportDate();
void setPdfExportDateSource(std::function<QDate()> source);

} // namespace trevalo
