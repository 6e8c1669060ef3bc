/*
 * Makes the header and footer blocks that repeat on each page, names the exported file and tells
 * the post's author about the export. The builders first set the text language and direction,
 * which are shared state of the pdf namespace, and then make their blocks; the header also waits
 * for the avatars, so it is a coroutine that keeps the post alive. The export date goes through
 * one replaceable source. File names are built from a suffix and a title that is cleaned first and
 * then cut to the bytes the suffix leaves.
 */
#include "controller/pdf/pdf_controller.h"

#include "api/wordpress_connection.h"
#include "controller/app_config.h"
#include "controller/asset_paths.h"
#include "controller/detached.h"
#include "controller/formatting.h"
#include "controller/global_variables.h"
#include "controller/post_services.h"
#include "generated/l10n.h"

#include <QFile>
#include <QLocale>
#include <QTextBoundaryFinder>

namespace trevalo {

namespace {

// A missing value and an empty one become the same, which the name comparisons below rely on.
QString text(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

// The source lives inside the function, so it exists from the first call on, whatever the order in
// which static objects are set up. An empty function means the system date.
std::function<QDate()> &dateSource()
{
    static std::function<QDate()> source;
    return source;
}

// The strings are taken by value because nobody awaits this task: it outlives the call that
// started it, and the coroutine has to own what it sends.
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

// Takes a whole code point, not a UTF-16 unit. The control category covers NUL, line breaks and
// tabs, and also U+007F and the range U+0080 to U+009F.
bool isUnsafeInName(char32_t c)
{
    switch (c) {
    case U'/': case U'\\': case U'<': case U'>': case U':': case U'"': case U'|': case U'?': case U'*':
        return true;
    default:
        return QChar::category(c) == QChar::Other_Control;
    }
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

// An unreadable file gives empty bytes. The image block made from them keeps its 40 by 40 points
// and draws nothing, so the header's layout does not change.
QByteArray loadLocalImage()
{
    QFile file(QString::fromLatin1(assets::logo));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The language and the direction are set as a pair from the same locale name; blocks that already
// exist keep what they were made with.
void usePdfTextLanguage()
{
    const QString language = intl::defaultLocaleName();
    pdf::setTextLanguage(language);
    pdf::setRightToLeft(QLocale(language).textDirection() == Qt::RightToLeft);
}

// The shared pointer keeps the post alive over the waits. All texts are read out before the first
// of them, so the header shows the post as it was when the call began.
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
    // Names are compared, not ids: a post whose author and recipient have the same name, or both
    // have none, shows one figure and fetches one avatar.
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
    // The gaps are added with or without a recipient, so without one they simply add up to 30
    // points after the author.
    items.push_back(pdf::gap(10));
    if (showRecipient)
        items.push_back(figure(pdf::image(recipientPicture, 40, 40, pdf::Fit::Cover, true), recipient));
    items.push_back(pdf::gap(10));
    items.push_back(pdf::spacer());
    // End-aligned texts take all the width left in the row, so kind, title and summary share the
    // far edge whatever their lengths.
    const pdf::TextStyle right{.size = 14, .align = pdf::Align::End};
    // A title of numbers and signs alone ("09:00 - 10:30") keeps its order in a right-to-left document too.
    items.push_back(pdf::column({pdf::text(kind, right), pdf::text(isolated(title), right), pdf::text(summary, right)},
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

// Wording and recipient are settled before the task starts, and the task gets its own strings, so
// the post is no longer needed once this returns.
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

namespace {

QString fileNameSuffix(const QDate &date)
{
    return QStringLiteral(" (") + date.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(").pdf");
}

// The title made safe as one name, within what the suffix leaves of 255 UTF-8 bytes.
QString safeFileTitle(const QString &title, const QString &suffix)
{
    // The limit counts bytes, not characters. The suffix takes 17 bytes for a date with a
    // four-digit year, which leaves 238 for the title, or 119 Arabic letters of two bytes each.
    const qsizetype budget = 255 - suffix.toUtf8().size();

    QString safe;
    safe.reserve(title.size());
    for (qsizetype i = 0; i < title.size(); ++i) {
        const QChar c = title.at(i);
        // A surrogate pair is judged and copied as one character, and the extra step skips its
        // second half. A surrogate without its partner has no UTF-8 form and becomes "_".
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

    // Cutting comes after the replacements, since "_" can be shorter in UTF-8 than what it
    // replaces.
    if (safe.toUtf8().size() > budget) {
        // Cut between two characters as a reader sees them.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, safe);
        qsizetype cut = 0;
        qsizetype bytes = 0;
        // toNextBoundary() gives -1 past the end, which ends the loop. Each round adds the bytes
        // of one more grapheme, and the cut moves forward just when that grapheme still fits; if
        // the first one is already too long, the title becomes empty.
        for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
            bytes += QStringView(safe).mid(cut, at - cut).toUtf8().size();
            if (bytes > budget)
                break;
            cut = at;
        }
        safe.truncate(cut);
    }
    return safe;
}

} // namespace

// The suffix is made first because its length decides how much of the title can stay.
QString pdfFileName(const QString &title, const QDate &date)
{
    const QString suffix = fileNameSuffix(date);
    return safeFileTitle(title, suffix) + suffix;
}

QString pdfFileNameShown(const QString &title, const QDate &date)
{
    // The title apart, so that the name reads from its start to ".pdf" whatever the title's script, and
    // digits after Arabic letters never turn the date round.
    const QString suffix = fileNameSuffix(date);
    return isolated(isolated(safeFileTitle(title, suffix)) + suffix);
}

} // namespace trevalo
