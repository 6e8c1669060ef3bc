#include "controller/pdf/pdf_controller.h"

#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/detached.h"
#include "controller/documents.h"
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "generated/l10n.h"
#include "widget/kit/app_dialog.h"
#include "widget/kit/awaited.h"
#include "widget/kit/display_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>


namespace trevalo {

namespace {

QString text(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

std::function<QDate()> &dateSource()
{
    static std::function<QDate()> source;
    return source;
}

QCoro::Task<bool> sendPdfNotice(QString username, QString title, QString message)
{
    WordpressConnection client(backendBaseUrl()); // lives as long as the request
    QCoro::Task<bool> sending = client.wpAddNotification(std::move(username), std::move(title), std::move(message));
    co_return co_await std::move(sending);
}

// A picture above a centred 16-point name.
pdf::BlockPtr figure(pdf::BlockPtr picture, const QString &caption)
{
    // The caption keeps its own width; the stack centres it under the picture.
    return pdf::column({std::move(picture), pdf::text(caption, {.size = 16})}, {.cross = pdf::Align::Center});
}

bool isUnsafeInName(char32_t c)
{
    switch (c) {
    case U'/': case U'\\': case U'<': case U'>': case U':': case U'"': case U'|': case U'?': case U'*':
        return true;
    default:
        return QChar::category(c) == QChar::Other_Control;
    }
}

// The question before an existing file is replaced: true for Overwrite.
QCoro::Task<bool> askOverwrite(QWidget *context, QString fileName, QString folderLabel)
{
    const S &s = S::current();
    QPointer<AppDialog> question = new AppDialog(context, s.dialogWarningTitle());
    question->setObjectName(QStringLiteral("pdfOverwriteDialog"));
    question->setDismissible(false);
    question->addMessage(s.pdfSnackFileExistError(fileName, folderLabel));
    const QList<QPushButton *> buttons = question->addButtonRow({
        {s.buttonCancel(), "text", QDialog::Rejected},
        {s.pdfDialogRewriteButton(), nullptr, QDialog::Accepted},
    });
    buttons[0]->setObjectName(QStringLiteral("pdfOverwriteCancel"));
    buttons[1]->setObjectName(QStringLiteral("pdfOverwriteConfirm"));
    question->open();
    const int answer = co_await dialogClosed(question.data());
    co_return answer == QDialog::Accepted;
}

} // namespace

QDate pdfExportDate()
{
    return dateSource() ? dateSource()() : QDate::currentDate();
}

void setPdfExportDateSource(std::function<QDate()> source)
{
    dateSource() = std::move(source);
}

QByteArray loadLocalImage()
{
    QFile file(QString::fromLatin1(assets::logo));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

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

    QPushButton *cancel = dialog->addWideButton(s.buttonCancel(), nullptr, QDialog::Rejected);
    cancel->setObjectName(QStringLiteral("pdfCancelButton"));
    dialog->open();
    return dialog;
}

void usePdfTextLanguage()
{
    pdf::setTextLanguage(intl::defaultLocaleName());
}

QCoro::Task<pdf::BlockPtr> buildHeader(std::shared_ptr<const Post> post)
{
    usePdfTextLanguage();
    const S &s = S::current();
    const QString appName = s.appName();
    const QString kind = post->kind() == PostKind::Training ? s.trainingSectionLabel() : s.dietSectionLabel();
    const QString title = text(post->postTitle);
    const QString summary = getPostSpecificInfo(*post);
    const QString author = text(post->authorName);
    const QString recipient = text(post->userRecipientName);
    const bool showRecipient = author != recipient;

    const QString authorAvatar = text(post->authorAvatar);
    const QString recipientAvatar = text(post->userRecipientAvatar);

    const QByteArray logo = loadLocalImage();
    QCoro::Task<QByteArray> fetchingAuthor = getImageBytesFromUrl(authorAvatar);
    const QByteArray authorPicture = co_await std::move(fetchingAuthor);
    QByteArray recipientPicture;
    if (showRecipient) {
        QCoro::Task<QByteArray> fetchingRecipient = getImageBytesFromUrl(recipientAvatar);
        recipientPicture = co_await std::move(fetchingRecipient);
    }

    std::vector<pdf::BlockPtr> items{
        figure(pdf::image(logo, 40, 40, pdf::Fit::Contain), appName),
        pdf::gap(10),
        pdf::bar(1, 50),
        pdf::gap(10),
        figure(pdf::image(authorPicture, 40, 40, pdf::Fit::Cover, true), author),
        pdf::gap(10),
    };
    if (showRecipient)
        items.push_back(pdf::text(QStringLiteral(">"), {.size = 30}));
    items.push_back(pdf::gap(10));
    if (showRecipient)
        items.push_back(figure(pdf::image(recipientPicture, 40, 40, pdf::Fit::Cover, true), recipient));
    items.push_back(pdf::gap(10));
    items.push_back(pdf::spacer());
    const pdf::TextStyle right{.size = 14, .align = pdf::Align::End};
    items.push_back(pdf::column({pdf::text(kind, right), pdf::text(title, right), pdf::text(summary, right)},
                                {.main = pdf::Align::End, .cross = pdf::Align::End, .spacing = 4}));

    pdf::BlockPtr header =
        pdf::column({pdf::row(std::move(items), {.cross = pdf::Align::End}), pdf::rule(), pdf::space(10)});
    co_return header;
}

pdf::BlockPtr buildFooter()
{
    usePdfTextLanguage();
    const QString date = formatDate(pdfExportDate().toString(QStringLiteral("dd-MM-yyyy")));
    return pdf::column({
        pdf::space(10),
        pdf::rule(),
        pdf::row({pdf::text(S::current().appName()), pdf::spacer(), pdf::text(date)}),
    });
}

void notification(const Post &post)
{
    const QString me = currentUserName();
    const QString author = text(post.authorName);
    // Nobody to tell: one's own post, or a post without an author.
    if (author.isEmpty() || me == author)
        return;
    const S &s = S::current();
    const QString title = text(post.postTitle);
    const QString message = post.kind() == PostKind::Training ? s.notificationPdfTraining(me, title)
                                                              : s.notificationPdfDiet(me, title);
    startDetached(sendPdfNotice(author, s.notificationTitlePDF(), message), "Sending the PDF notice");
}

QCoro::Task<void> runPdfExport(QWidget *context, std::shared_ptr<const Post> post)
{
    if (!post || (post->kind() != PostKind::Training && post->kind() != PostKind::Diet))
        co_return;
    // The frame's window outlives the card or page that started the run.
    const QPointer<QWidget> host = AppDialog::hostFor(context);

    // This run's own mark: only its own dialog's Cancel sets it.
    const auto cancelled = std::make_shared<bool>(false);
    const QPointer<AppDialog> progress = showGeneratingPDF(context);
    QObject::connect(progress.data(), &QDialog::finished, progress.data(), [cancelled](int result) {
        if (result == QDialog::Rejected)
            *cancelled = true;
    });
    // Closes this run's dialog, by its handle, on every way out.
    auto closeProgress = qScopeGuard([progress, cancelled] {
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
            const std::vector<TrainingDay> days = static_cast<const Training &>(*post).trainingDays();
            for (std::size_t i = 0; i < days.size(); ++i) {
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
        built = true;
    } catch (const std::exception &e) {
        qWarning("Building the PDF document failed: %s", e.what());
    }

    if (*cancelled)
        co_return;
    if (!built) {
        showCustomSnackBar(S::current().messageGeneralError());
        co_return;
    }
    // The dialog goes first, so the saver's question and messages show
    // over the page rather than under the progress.
    closeProgress.dismiss();
    if (progress)
        progress->done(QDialog::Accepted);
    startDetached(savePDF(host, text(post->postTitle), std::move(document)), "Saving the PDF file");
    notification(*post);
}

void generatePDF(QWidget *context, std::shared_ptr<const Post> post)
{
    startDetached(runPdfExport(context, std::move(post)), "Exporting a PDF");
}

QString pdfFileName(const QString &title, const QDate &date)
{
    const QString suffix = QStringLiteral(" (") + date.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(").pdf");
    const qsizetype budget = 255 - suffix.toUtf8().size();

    QString safe;
    safe.reserve(title.size());
    for (qsizetype i = 0; i < title.size(); ++i) {
        const QChar c = title.at(i);
        if (c.isHighSurrogate() && i + 1 < title.size() && title.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, title.at(i + 1));
            if (isUnsafeInName(code))
                safe += u'_';
            else
                safe += QStringView(title).mid(i, 2);
            ++i;
        } else if (c.isSurrogate() || isUnsafeInName(c.unicode())) {
            safe += u'_';
        } else {
            safe += c;
        }
    }

    if (safe.toUtf8().size() > budget) {
        // Cut between two characters as a reader sees them.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, safe);
        qsizetype cut = 0;
        qsizetype bytes = 0;
        for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
            bytes += QStringView(safe).mid(cut, at - cut).toUtf8().size();
            if (bytes > budget)
                break;
            cut = at;
        }
        safe.truncate(cut);
    }
    return safe + suffix;
}

QCoro::Task<void> savePDF(QWidget *context, QString title, std::shared_ptr<const pdf::Document> document)
{
    const QPointer<QWidget> host(context);
    QString folder = documentsService().documentsFolder();
    if (folder.isEmpty() || !document)
        co_return;
    folder = QDir::cleanPath(folder);
    const QString fileName = pdfFileName(title, pdfExportDate());
    const QString path = QDir(folder).filePath(fileName);
    const qsizetype slash = folder.lastIndexOf(u'/');
    const QString folderLabel = slash < 0 ? folder : folder.mid(slash + 1);

    const QFileInfo existing(path);
    if (existing.exists() || existing.isSymLink()) {
        QCoro::Task<bool> asking = askOverwrite(host, fileName, folderLabel);
        if (!co_await std::move(asking))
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
        if (!saved && error.isEmpty())
            error = file.errorString();
    } else {
        error = QStringLiteral("cannot create %1").arg(folder);
    }
    const S &s = S::current();
    if (!saved) {
        qWarning("Saving %s failed: %s", qUtf8Printable(path), qUtf8Printable(error));
        showCustomSnackBar(s.pdfSnackFileSavedError());
        co_return;
    }
    showCustomSnackBar(s.pdfSnackFileSavedOk(fileName, folderLabel));
    QString openError;
    if (!documentsService().openFile(path, &openError))
        qInfo("Opening %s failed: %s", qUtf8Printable(path), qUtf8Printable(openError));
}

} // namespace trevalo
