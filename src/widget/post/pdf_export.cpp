/*
 * Runs a PDF export from start to finish as coroutines. runPdfExport shows the progress dialog,
 * awaits the header and then the blocks of each day or meal in turn, and hands the finished
 * document to savePDF, which asks before replacing a file, writes it and opens it. Widgets may be
 * destroyed while a coroutine is suspended, so those needed afterwards are held in QPointers, and
 * the post and document in shared pointers. Cancel only sets a flag that is looked at once
 * building has ended: it drops the result and does not interrupt the work.
 */
#include "widget/post/pdf_export.h"

#include "controller/detached.h"
#include "controller/documents.h"
#include "controller/formatting.h"
#include "controller/pdf/pdf_controller.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/awaited.h"
#include "widget/kit/display_support.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace trevalo {

namespace {

QString text(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

// The question before an existing file is replaced: true for Overwrite.
QCoro::Task<bool> askOverwrite(QWidget *context, QString fileName, QString folderLabel)
{
    // The two strings are parameters by value, so the coroutine holds its own copies while the
    // question is open.
    const S &s = S::current();
    QPointer<AppDialog> question = new AppDialog(context, s.dialogWarningTitle());
    question->setObjectName(QStringLiteral("pdfOverwriteDialog"));
    question->setDismissible(false);
    question->addMessage(s.pdfSnackFileExistError(fileName, folderLabel));
    // The object names below rely on the buttons coming back in the order listed here, Cancel
    // first.
    const QList<QPushButton *> buttons = question->addButtonRow({
        {s.buttonCancel(), "text", QDialog::Rejected},
        {s.pdfDialogRewriteButton(), nullptr, QDialog::Accepted},
    });
    buttons[0]->setObjectName(QStringLiteral("pdfOverwriteCancel"));
    buttons[1]->setObjectName(QStringLiteral("pdfOverwriteConfirm"));
    question->open();
    const int answer = co_await dialogClosed(question.data());
    // Any result other than Accepted counts as a no, so the existing file is kept.
    co_return answer == QDialog::Accepted;
}

} // namespace

AppDialog *showGeneratingPDF(QWidget *context)
{
    const S &s = S::current();
    auto *dialog = new AppDialog(context, s.pdfdialogGenerationLabel());
    dialog->setObjectName(QStringLiteral("pdfProgressDialog"));
    dialog->setDismissible(false);

    auto *content = new QWidget(dialog);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *bar = new QProgressBar(content);
    // An empty range turns the bar into a busy indicator; no step of the run reports how far it
    // is.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    column->addWidget(bar);
    auto *message = new QLabel(s.pdfdialogGenerationText(), content);
    message->setObjectName(QStringLiteral("pdfProgressText"));
    message->setProperty("role", "dialogContent");
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignTop | Qt::AlignJustify);
    column->addWidget(message);
    dialog->addContent(content);

    // Rejected is the result that runPdfExport listens for to mark the run as cancelled; closing
    // with another result leaves the run going.
    QPushButton *cancel = dialog->addWideButton(s.buttonCancel(), nullptr, QDialog::Rejected);
    cancel->setObjectName(QStringLiteral("pdfCancelButton"));
    dialog->open();
    return dialog;
}

QCoro::Task<void> runPdfExport(QWidget *context, std::shared_ptr<const Post> post)
{
    // Decided before the dialog opens, so a null post or another kind ends without showing
    // anything. The casts further down rely on this check.
    if (!post || (post->kind() != PostKind::Training && post->kind() != PostKind::Diet))
        co_return;
    // The frame's window outlives the card or page that started the run.
    const QPointer<QWidget> host = AppDialog::hostFor(context);

    // This run's own mark: only its own dialog's Cancel sets it.
    const auto cancelled = std::make_shared<bool>(false);
    const QPointer<AppDialog> progress = showGeneratingPDF(context);
    // The handler owns a share of the flag, so it stays valid even if the dialog finishes after
    // the run has ended. Closing with Accepted also arrives here but leaves the flag alone.
    QObject::connect(progress.data(), &QDialog::finished, progress.data(), [cancelled](int result) {
        if (result == QDialog::Rejected)
            *cancelled = true;
    });
    // Closes this run's dialog, by its handle, on every way out.
    auto closeProgress = qScopeGuard([progress, cancelled] {
        // The pointer is null if the dialog was destroyed meanwhile, and after Cancel the dialog
        // has already finished, so neither case is closed again.
        if (progress && !*cancelled)
            progress->done(QDialog::Accepted);
    });

    auto document = std::make_shared<pdf::Document>();
    bool built = false;
    try {
        QCoro::Task<pdf::BlockPtr> heading = buildHeader(post);
        pdf::BlockPtr header = co_await std::move(heading);
        document->setHeader(std::move(header));
        document->setFooter(buildFooter());
        if (post->kind() == PostKind::Training) {
            // The list is a local of the coroutine, so the loop's indexes hold across each wait.
            const std::vector<TrainingDay> days = static_cast<const Training &>(*post).trainingDays();
            for (std::size_t i = 0; i < days.size(); ++i) {
                // Days and meals are numbered from 1 for the reader: days[0] is built as number 1.
                QCoro::Task<std::vector<pdf::BlockPtr>> content = buildContentTrainingDay(days[i], int(i + 1));
                std::vector<pdf::BlockPtr> blocks = co_await std::move(content);
                document->addGroup(std::move(blocks));
            }
        } else {
            const std::vector<DietMeal> meals = static_cast<const Diet &>(*post).dietMeals();
            for (std::size_t i = 0; i < meals.size(); ++i) {
                QCoro::Task<std::vector<pdf::BlockPtr>> content = buildContentDiet(meals[i], int(i + 1));
                std::vector<pdf::BlockPtr> blocks = co_await std::move(content);
                document->addGroup(std::move(blocks));
            }
        }
        // Set as the last step, so an exception anywhere above leaves it false and the failure is
        // handled after the catch block.
        built = true;
    } catch (const std::exception &e) {
        qWarning("Building the PDF document failed: %s", e.what());
    }

    // Cancel is tested before failure, so a cancelled run ends without a message even when
    // building threw.
    if (*cancelled)
        co_return;
    if (!built) {
        showCustomSnackBar(S::current().messageGeneralError());
        co_return;
    }
    // The dialog goes first, so the saver's question and messages show
    // over the page rather than under the progress.
    closeProgress.dismiss();
    // The guard is disarmed by now, so the dialog is closed by hand, and just once.
    if (progress)
        progress->done(QDialog::Accepted);
    // The host may be null by this point. Saving is detached, so the notification that follows
    // does not depend on its outcome.
    startDetached(savePDF(host, text(post->postTitle), std::move(document)), "Saving the PDF file");
    notification(*post);
}

// The post's shared pointer moves into the coroutine, which keeps the post alive after the caller
// has returned.
void generatePDF(QWidget *context, std::shared_ptr<const Post> post)
{
    startDetached(runPdfExport(context, std::move(post)), "Exporting a PDF");
}

QCoro::Task<void> savePDF(QWidget *context, QString title, std::shared_ptr<const pdf::Document> document)
{
    const QPointer<QWidget> host(context);
    QString folder = documentsService().documentsFolder();
    if (folder.isEmpty() || !document)
        co_return;
    // Cleaning drops a trailing slash, so the part after the last slash is the folder's own name:
    // "/home/Documents/" becomes "/home/Documents" and is shown as "Documents".
    folder = QDir::cleanPath(folder);
    // Read once, so the name on disk and the name in the messages carry the same date even around
    // midnight.
    const QDate date = pdfExportDate();
    const QString path = QDir(folder).filePath(pdfFileName(title, date));
    const qsizetype slash = folder.lastIndexOf(u'/');
    // The messages show the names set apart from the text around them.
    const QString shownName = pdfFileNameShown(title, date);
    const QString folderLabel = isolated(slash < 0 ? folder : folder.mid(slash + 1));

    const QFileInfo existing(path);
    // exists() follows links and is false for one whose target is gone; the second test makes such
    // a link raise the question as well.
    if (existing.exists() || existing.isSymLink()) {
        QCoro::Task<bool> asking = askOverwrite(host, shownName, folderLabel);
        const bool overwrite = co_await std::move(asking);
        if (!overwrite)
            co_return;
    }

    QString error;
    bool saved = false;
    if (QDir().mkpath(folder)) {
        const QByteArray bytes = document->save(&error);
        QSaveFile file(path);
        // The old file stays as it was unless the whole new one is in place.
        saved = !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
                file.commit();
        // The document's own reason wins when it gave one; otherwise the file's error explains the
        // failure.
        if (!saved && error.isEmpty())
            error = file.errorString();
    } else {
        error = QStringLiteral("cannot create %1").arg(folder);
    }
    // Fetched only after the question has closed, so the messages use the language current at that
    // moment.
    const S &s = S::current();
    if (!saved) {
        qWarning("Saving %s failed: %s", qUtf8Printable(path), qUtf8Printable(error));
        showCustomSnackBar(s.pdfSnackFileSavedError());
        co_return;
    }
    showCustomSnackBar(s.pdfSnackFileSavedOk(shownName, folderLabel));
    QString openError;
    // The file is already saved and reported as such, so a failure to open it is only logged.
    if (!documentsService().openFile(path, &openError))
        qInfo("Opening %s failed: %s", qUtf8Printable(path), qUtf8Printable(openError));
}

} // namespace trevalo
