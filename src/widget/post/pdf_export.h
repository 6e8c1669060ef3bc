#pragma once

#include "controller/pdf/pdf_document.h"
#include "model/post.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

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

// Writes the document as "<title> (dd-MM-yyyy).pdf" into the documents
// folder, asking before it replaces a file, reports the outcome in a snack
// message and opens the file.
QCoro::Task<void> savePDF(QWidget *context, QString title, std::shared_ptr<const pdf::Document> document);

} // namespace trevalo
