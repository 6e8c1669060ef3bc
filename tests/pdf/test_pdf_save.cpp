// Naming, writing and opening the exported file.

#include "pdf/pdf_export_fixture.h"

#include "controller/formatting.h"
#include "generated/l10n.h"
#include "support/reading_order.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>

#include <csignal>
#include <functional>
#include <optional>
#include <ostream>
#include <sys/resource.h>

namespace test_pdf_save {

using namespace trevalo;
using namespace trevalo::testing;

namespace {

// ---- file names ----

struct NameCase {
    const char *name;
    QString title;
    QString expected;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of its struct. A
// failed case is then reported by its name, not as the raw bytes of the struct.
void PrintTo(const NameCase &c, std::ostream *out) { *out << c.name; }

class PdfFileName : public ::testing::TestWithParam<NameCase> {};

QString repeated(const QString &piece, int times)
{
    return piece.repeated(times);
}

// What follows the title in a file name dated 5 March 2026, the date the name tests pass in. It
// takes 17 bytes in UTF-8, which leaves 255 - 17 = 238 bytes for the title. The tests of the shown
// name look for the same text.
const QString kSuffix = QStringLiteral(" (05-03-2026).pdf");

} // namespace

TEST_P(PdfFileName, IsOneSafeNameOfAtMost255Bytes)
{
    const NameCase &c = GetParam();
    const QString name = pdfFileName(c.title, QDate(2026, 3, 5));
    EXPECT_EQ(name, c.expected);
    // The length is counted in UTF-8 bytes, as file systems count it, not in QString's UTF-16
    // units: 119 "é" are 119 units but 238 bytes.
    EXPECT_LE(name.toUtf8().size(), 255);
    EXPECT_FALSE(name.contains(u'/'));
    EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name); // whole characters only
}

// Forbidden characters become one underscore each, so `<a>:"b"|c?*` gives `_a___b__c__`. The case
// with a NUL passes its length, 11, because the text would otherwise end at the NUL. In the long
// cases the cut falls on whole characters: 79 "€" take 237 bytes and an 80th would need 240, while
// 59 four-byte emoji take 236. A title of exactly 238 bytes is not cut.
INSTANTIATE_TEST_SUITE_P(
    PdfSave, PdfFileName,
    ::testing::Values(
        NameCase{"PlainTitle", QStringLiteral("Legs"), QStringLiteral("Legs") + kSuffix},
        NameCase{"EmptyTitle", QString(), kSuffix},
        NameCase{"Slash", QStringLiteral("Push/Pull"), QStringLiteral("Push_Pull") + kSuffix},
        NameCase{"ParentFolder", QStringLiteral("../../etc/x"), QStringLiteral(".._.._etc_x") + kSuffix},
        NameCase{"Backslash", QStringLiteral("a\\b"), QStringLiteral("a_b") + kSuffix},
        NameCase{"CharactersADesktopRefuses", QStringLiteral("<a>:\"b\"|c?*"), QStringLiteral("_a___b__c__") + kSuffix},
        NameCase{"NulAndControls", QString::fromUtf16(u"a\0b\nc\td\x7f" u"e\x85" u"f", 11),
                 QStringLiteral("a_b_c_d_e_f") + kSuffix},
        NameCase{"AccentsAndEmojiStay", QString::fromUtf8("Día de pierna 💪 ½"),
                 QString::fromUtf8("Día de pierna 💪 ½") + kSuffix},
        NameCase{"LoneSurrogate", QString::fromUtf16(u"a\xD800" "b"), QStringLiteral("a_b") + kSuffix},
        // 300 bytes of a title: cut to the last whole character within 238 bytes.
        NameCase{"TwoByteCharacters", repeated(QString::fromUtf8("é"), 150),
                 repeated(QString::fromUtf8("é"), 119) + kSuffix},
        NameCase{"ThreeByteCharacters", repeated(QString::fromUtf8("€"), 100),
                 repeated(QString::fromUtf8("€"), 79) + kSuffix},
        NameCase{"FourByteCharacters", repeated(QString::fromUtf8("💪"), 75),
                 repeated(QString::fromUtf8("💪"), 59) + kSuffix},
        // e and a combining accent stay together.
        NameCase{"CombiningMarks", repeated(QString::fromUtf8("e\u0301"), 100),
                 repeated(QString::fromUtf8("e\u0301"), 79) + kSuffix},
        NameCase{"ExactlyFits", repeated(QStringLiteral("a"), 238), repeated(QStringLiteral("a"), 238) + kSuffix}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

// ---- saving ----

class SavePdf : public PdfExportTest {
protected:
    std::shared_ptr<const pdf::Document> document(const QString &line = QStringLiteral("Hello"))
    {
        auto made = std::make_shared<pdf::Document>();
        made->addGroup({pdf::text(line)});
        return made;
    }
    // Puts a file that is not a PDF where the save for this title and day will write, so its
    // content tells whether it was replaced. A failed ASSERT here leaves only this helper; the
    // calling test goes on.
    void writeOld(const QString &title)
    {
        QDir().mkpath(folder());
        QFile old(pathOf(title));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // A file that can't be opened gives an empty array, so a missing file and an empty one look
    // the same here.
    QByteArray contentOf(const QString &title)
    {
        QFile file(pathOf(title));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The English message expected after a save. It takes the title as typed and reads `today`
    // when called, so a test that moves the day must call it for the day it means. Both places are
    // filled by one arg() call, which leaves a "%2" inside a title alone.
    QString savedOk(const QString &title) const
    {
        return QStringLiteral("The file '%1' has been saved successfully in '%2'")
            .arg(pdfFileNameShown(title, today), isolated(QStringLiteral("Documents")));
    }
    // Starts the save; it stops at the overwrite question, if any.
    AppDialog *startSave(const QString &title, QCoro::Task<> &task)
    {
        // The coroutine goes into the caller's task, so that it outlives this function while it
        // waits for an answer. The caller clicks a button and then finishes it with runTask. The
        // text "New one" differs from the default "Hello", which lets a test recognise this
        // document in the file.
        task = savePDF(&window, title, document(QStringLiteral("New one")));
        AppDialog *question = nullptr;
        // The condition also stores the dialog it finds. With no dialog `question` stays null,
        // which is why callers check the result before they use it.
        waitUntil([&] { return (question = openDialog("pdfOverwriteDialog")) != nullptr; });
        return question;
    }
};

// The process may write no file larger than this while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

} // namespace

TEST_F(SavePdf, WritesIntoTheDocumentsFolderMadeIfMissingReportsAndOpens)
{
    // Without this check the test could pass on a folder that was there before, and would not
    // prove that saving makes it.
    ASSERT_FALSE(QFileInfo::exists(folder()));
    const QString title = QStringLiteral("Push/Pull");
    runTask(savePDF(&window, title, document()));

    ASSERT_EQ(savedFiles(), QStringList{QStringLiteral("Push_Pull (05-03-2026).pdf")});
    EXPECT_EQ(snacks, std::vector<QString>{savedOk(title)});
    EXPECT_EQ(documents->opened, std::vector<QString>{pathOf(title)});
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files).isEmpty()); // nothing above it
    const pdftools::Info info = pdftools::info(pathOf(title));
    EXPECT_TRUE(info.ok);
    EXPECT_EQ(info.pages, 1);
    EXPECT_TRUE(pdftools::text(pathOf(title)).contains(QStringLiteral("Hello")));
}

TEST_F(SavePdf, AFailedOpeningShowsNothingMore)
{
    documents->openSucceeds = false;
    runTask(savePDF(&window, QStringLiteral("Legs"), document()));
    // The message about the save is still the only one: the failed opening adds no error, and the
    // file stays on disk.
    EXPECT_EQ(snacks, std::vector<QString>{savedOk(QStringLiteral("Legs"))});
    EXPECT_TRUE(QFile::exists(pathOf(QStringLiteral("Legs"))));
}

TEST_F(SavePdf, WithoutADocumentsFolderNothingIsWrittenOrShown)
{
    // An empty path stands for having no documents folder. The save then ends silently, unlike a
    // failed write, which shows an error.
    documents->folder.clear();
    runTask(savePDF(&window, QStringLiteral("Legs"), document()));
    EXPECT_TRUE(snacks.empty());
    EXPECT_TRUE(documents->opened.empty());
}

TEST_F(SavePdf, AnotherDayGivesASecondFileWithoutAQuestion)
{
    runTask(savePDF(&window, QStringLiteral("Legs"), document()));
    // The date is part of the name, so moving the day from 05-03 to 06-03 leaves no file to
    // replace and both files remain.
    today = today.addDays(1);
    runTask(savePDF(&window, QStringLiteral("Legs"), document()));
    EXPECT_EQ(openDialogs("pdfOverwriteDialog"), 0);
    EXPECT_EQ(savedFiles(), (QStringList{QStringLiteral("Legs (05-03-2026).pdf"), QStringLiteral("Legs (06-03-2026).pdf")}));
    EXPECT_EQ(snacks.size(), 2u);
}

namespace {

struct AnswerCase {
    const char *name;
    bool overwrite;
};

void PrintTo(const AnswerCase &c, std::ostream *out) { *out << c.name; }

// WithParamInterface adds the parameter to an existing fixture, so these tests keep the helpers of
// SavePdf.
class OverwriteQuestion : public SavePdf, public ::testing::WithParamInterface<AnswerCase> {};

} // namespace

TEST_P(OverwriteQuestion, ReplacesTheFileOnlyWhenTheUserAgrees)
{
    const AnswerCase &c = GetParam();
    const QString title = QStringLiteral("Legs");
    writeOld(title);
    QCoro::Task<> saving;
    AppDialog *question = startSave(title, saving);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->title(), QStringLiteral("Attention"));
    const QLabel *message = question->findChild<QLabel *>(QStringLiteral("dialogMessage"));
    ASSERT_NE(message, nullptr);
    // The isolates are nested: the inner pair (U+2068 to U+2069) holds the title, the outer one
    // the whole file name, and the folder has its own. The comparison is exact, so a lost or extra
    // mark fails it.
    EXPECT_EQ(message->text(), QStringLiteral(u"The file '\u2068\u2068Legs\u2069 (05-03-2026).pdf\u2069' already "
                                              u"exists in location '\u2068Documents\u2069'"));
    question->reject(); // neither Escape nor a click beside it answers
    EXPECT_TRUE(question->isVisible());
    QPushButton *cancel = button(question, "pdfOverwriteCancel");
    QPushButton *overwrite = button(question, "pdfOverwriteConfirm");
    ASSERT_TRUE(cancel && overwrite);
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(overwrite->text(), QStringLiteral("Overwrite"));

    (c.overwrite ? overwrite : cancel)->click();
    // The click has to come first, because the save is suspended at the question and can't finish
    // until it is answered.
    runTask(std::move(saving));

    if (c.overwrite) {
        EXPECT_TRUE(contentOf(title).startsWith("%PDF"));
        EXPECT_TRUE(pdftools::text(pathOf(title)).contains(QStringLiteral("New one")));
        EXPECT_EQ(snacks, std::vector<QString>{savedOk(title)});
        EXPECT_EQ(documents->opened, std::vector<QString>{pathOf(title)});
    } else {
        EXPECT_EQ(contentOf(title), "old");
        EXPECT_TRUE(snacks.empty());
        EXPECT_TRUE(documents->opened.empty());
    }
    // Holds for both answers: overwriting reuses the name instead of adding a second file, and
    // cancelling leaves just the old one.
    EXPECT_EQ(savedFiles().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(PdfSave, OverwriteQuestion,
                         ::testing::Values(AnswerCase{"Cancel", false}, AnswerCase{"Overwrite", true}),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

struct FailureCase {
    const char *name;
    bool oldFile;
    // Makes writing fail; what it returns undoes that when it goes.
    std::function<std::shared_ptr<void>(SavePdf &)> breakWriting;
};

void PrintTo(const FailureCase &c, std::ostream *out) { *out << c.name; }

class FailedWrite : public SavePdf, public ::testing::WithParamInterface<FailureCase> {
public:
    // The functions in the cases are not members of the fixture, so they reach the folder and the
    // temporary path through these two.
    void setFolder(const QString &path) { documents->folder = path; }
    QString tempPath() const { return temp.path(); }
};

} // namespace

TEST_P(FailedWrite, ShowsTheErrorKeepsTheOldFileAndOpensNothing)
{
    const FailureCase &c = GetParam();
    const QString title = QStringLiteral("Legs");
    if (c.oldFile)
        writeOld(title);
    QCoro::Task<> saving;
    std::shared_ptr<void> broken;
    if (c.oldFile) {
        AppDialog *question = startSave(title, saving);
        ASSERT_NE(question, nullptr);
        // Writing is broken only once the question is open, so that the old file could still be
        // written and the save could get as far as asking.
        broken = c.breakWriting(*this);
        button(question, "pdfOverwriteConfirm")->click();
    } else {
        // A QCoro task starts running as soon as it is called, so the failure must be in place
        // before savePDF.
        broken = c.breakWriting(*this);
        saving = savePDF(&window, title, document());
    }
    runTask(std::move(saving));
    // The failure is undone before the checks, so that they read the folder under normal
    // conditions.
    broken.reset();

    EXPECT_EQ(snacks, std::vector<QString>{QStringLiteral("Error saving the file.")});
    EXPECT_TRUE(documents->opened.empty());
    if (c.oldFile) {
        EXPECT_EQ(contentOf(title), "old");
        EXPECT_EQ(savedFiles(), QStringList{pdfFileName(title, today)}); // no half-written file beside it
    } else {
        EXPECT_TRUE(savedFiles().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    PdfSave, FailedWrite,
    ::testing::Values(
        // The documents folder would have to be made below a plain file.
        FailureCase{"FolderCannotBeMade", false,
                    [](SavePdf &test) {
                        // The cast holds because FailedWrite tests pass themselves to the case's
                        // function.
                        auto &self = static_cast<FailedWrite &>(test);
                        // Opening the file creates it. The folder is then set to
                        // "plain/Documents", which can't be made because "plain" is a file, not a
                        // directory.
                        QFile plain(self.tempPath() + QStringLiteral("/plain"));
                        plain.open(QIODevice::WriteOnly);
                        self.setFolder(plain.fileName() + QStringLiteral("/Documents"));
                        // An empty pointer, as there is nothing to undo; resetting it later does
                        // nothing.
                        return std::shared_ptr<void>();
                    }}),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

struct ShownNameCase {
    const char *name;
    const char *language;
    QString title;
    // True when the title's own characters must read from left to right, which includes a title of
    // digits alone.
    bool leftToRightTitle;
    // Only "ar" counts as right to left; a case in another such language would need adding here.
    Qt::LayoutDirection direction() const
    {
        return QLatin1String(language) == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight;
    }
};

void PrintTo(const ShownNameCase &c, std::ostream *out) { *out << c.name; }

// Whether the file name in `shown`, laid out in the case's direction, reads as
// it is written from the left: the title (its characters as typed when it is
// left to right) and then "(05-03-2026).pdf".
bool nameReadsAsWritten(const QString &shown, const ShownNameCase &c, const QFont &font)
{
    const QString suffix = kSuffix.trimmed();
    // An Arabic title runs from right to left by itself, so its characters are not compared in
    // typed order; for it only the place before the date is checked below.
    if (!readsAsTyped(shown, suffix, c.direction(), font) ||
        (c.leftToRightTitle && !readsAsTyped(shown, c.title, c.direction(), font)))
        return false;
    const auto middles = glyphMiddles(shown, c.direction(), font);
    const qsizetype title = shown.indexOf(c.title), date = shown.indexOf(suffix);
    // The rightmost middle of the title's glyphs and the leftmost of the date's. With title
    // middles at 10, 18 and 26 and date middles from 40 on, 26 < 40 passes; a date laid out to the
    // left of the title, starting at 5, fails.
    std::optional<qreal> titleEnd, dateStart;
    for (qsizetype i = title; i < title + c.title.size(); ++i)
        if (middles[i])
            titleEnd = std::max(titleEnd.value_or(*middles[i]), *middles[i]);
    for (qsizetype i = date; i < date + suffix.size(); ++i)
        if (middles[i])
            dateStart = std::min(dateStart.value_or(*middles[i]), *middles[i]);
    // If no glyph was found for either part the answer is false, so a missing name can't pass as
    // well ordered.
    return titleEnd && dateStart && *titleEnd < *dateStart;
}

class ShownName : public SavePdf, public ::testing::WithParamInterface<ShownNameCase> {
protected:
    // The language and direction are set after the base fixture's own setup, so that it can't
    // override them.
    void SetUp() override
    {
        SavePdf::SetUp();
        S::load(AppLocale{QString::fromLatin1(GetParam().language), std::nullopt, std::nullopt});
        QGuiApplication::setLayoutDirection(GetParam().direction());
    }
    // Direction and messages are shared by the whole process. Left in Arabic, they would break
    // other tests here, which compare English texts.
    void TearDown() override
    {
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        SavePdf::TearDown();
        intl::resetMessagesForTests();
    }
};

} // namespace

// The saved message and the question before a file is replaced show the
// file's name as it is written, whatever the title's script and the message's
// direction: digits after Arabic letters never turn the date round, nor does
// an Arabic message around it move the date before the title.
TEST_P(ShownName, ReadsAsWritten)
{
    const ShownNameCase &c = GetParam();
    // This first save also creates the file that makes the second one ask.
    runTask(savePDF(&window, c.title, document()));
    ASSERT_EQ(snacks.size(), 1u);
    EXPECT_TRUE(nameReadsAsWritten(snacks[0], c, window.font())) << snacks[0].toStdString();

    QCoro::Task<> saving;
    AppDialog *question = startSave(c.title, saving);
    ASSERT_NE(question, nullptr);
    const QLabel *message = question->findChild<QLabel *>(QStringLiteral("dialogMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->layoutDirection(), c.direction());
    // Measured with the label's own font, since glyph positions depend on it; the saved message
    // above uses the window's.
    EXPECT_TRUE(nameReadsAsWritten(message->text(), c, message->font())) << message->text().toStdString();
    button(question, "pdfOverwriteCancel")->click();
    runTask(std::move(saving));
    EXPECT_EQ(savedFiles(), QStringList{pdfFileName(c.title, today)});   // the name on disk has no marks
}

// The cases cross the title's script with the message's direction. Digits are the delicate part:
// after Arabic letters, without isolation, 05-03-2026 would be laid out as 2026-03-05. The last
// case turns it round, with an Arabic title inside an English message.
INSTANTIATE_TEST_SUITE_P(PdfSave, ShownName,
                         ::testing::Values(ShownNameCase{"ArabicTitle", "ar", QStringLiteral(u"خطة الأرجل"), false},
                                           ShownNameCase{"TitleOfNumbers", "ar", QStringLiteral("12-10"), true},
                                           ShownNameCase{"LatinTitle", "ar", QStringLiteral("Legs 2"), true},
                                           ShownNameCase{"ArabicTitleInEnglish", "en",
                                                         QStringLiteral(u"خطة الأرجل"), false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace test_pdf_save
