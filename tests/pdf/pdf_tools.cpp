/*
 * Starts a poppler program for each question and turns what it prints into plain structs.
 * Everything goes through run(), which blocks the caller and folds a failed start, a timeout, a
 * crash and a non-zero exit into one ok flag. The parsers stop early when that flag is false and
 * leave their own ok false, but keep the raw output for a test to print. text() passes on the
 * output alone, so a failed run looks like an empty document there; textRun() keeps the exit code.
 * The parsing depends on poppler's wording and column order.
 */
#include "pdf/pdf_tools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

namespace pdftools {

ToolResult run(const QString &program, const QStringList &args)
{
    ToolResult r;
    QProcess p;
    p.start(program, args);
    // A missing program ends here, with exitCode still -1 and the reason in err.
    if (!p.waitForStarted(10000)) {
        r.err = p.errorString();
        return r;
    }
    if (!p.waitForFinished(30000)) {
        // The second wait lets the killed process end before p is destroyed. What it had printed
        // is dropped and exitCode stays -1.
        p.kill();
        p.waitForFinished(2000);
        r.err = QStringLiteral("timed out");
        return r;
    }
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    // The exit code means nothing after a crash, so the exit status has to be normal as well.
    r.ok = p.exitStatus() == QProcess::NormalExit && r.exitCode == 0;
    return r;
}

TempPdf::TempPdf(const QByteArray &bytes)
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/pdftools-XXXXXX"));
    if (!dir.isValid())
        return;
    // The local object would otherwise delete the folder when the constructor returns; from here
    // on the destructor removes it through m_dir.
    dir.setAutoRemove(false);
    // Set before the file is written, so that a failed open or write still gets its folder
    // removed. m_path comes last, which is why ok() is false after such a failure.
    m_dir = dir.path();
    const QString path = m_dir + QStringLiteral("/doc.pdf");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return;
    // Flushes the buffered bytes, since another process reads the file.
    f.close();
    m_path = path;
}

TempPdf::~TempPdf()
{
    // An empty path means the current directory to QDir, so without this check a TempPdf that got
    // no folder would delete the working directory.
    if (!m_dir.isEmpty())
        QDir(m_dir).removeRecursively();
}

Info info(const QString &path)
{
    Info i;
    const ToolResult r = run(QStringLiteral("pdfinfo"), {path});
    i.raw = r.out;
    if (!r.ok)
        return i;
    // Multiline mode lets ^ match at the start of any line. "Page size: 595 x 842 pts" gives 595
    // and 842.
    static const QRegularExpression size(QStringLiteral(R"re(^Page size:\s+([\d.]+) x ([\d.]+) pts)re"),
                                         QRegularExpression::MultilineOption);
    const auto sm = size.match(r.out);
    if (sm.hasMatch()) {
        i.pageWidth = sm.captured(1).toDouble();
        i.pageHeight = sm.captured(2).toDouble();
    }
    for (const QString &line : r.out.split(QLatin1Char('\n'))) {
        // Splits at the first colon only, so "Title: Meals: week 2" keeps "Meals: week 2" as its
        // value.
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString key = line.left(colon).trimmed();
        const QString value = line.mid(colon + 1).trimmed();
        if (key == QLatin1String("Pages"))
            i.pages = value.toInt();
        else if (key == QLatin1String("Title"))
            i.title = value;
        else if (key == QLatin1String("Author"))
            i.author = value;
        else if (key == QLatin1String("Subject"))
            i.subject = value;
        else if (key == QLatin1String("Keywords"))
            i.keywords = value;
    }
    // A clean exit is not enough; a page count must have been read too.
    i.ok = i.pages > 0;
    return i;
}

Fonts fonts(const QString &path)
{
    Fonts f;
    const ToolResult r = run(QStringLiteral("pdffonts"), {path});
    f.raw = r.out;
    f.err = r.err;
    if (!r.ok)
        return f;
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    // Columns are fixed-width; their widths come from the dashed line.
    int dashes = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(QLatin1String("----"))) {
            dashes = i;
            break;
        }
    if (dashes < 0)
        return f;
    // Start and length of each run of dashes: "---- ---" gives (0, 4) and (5, 3).
    std::vector<std::pair<int, int>> cols;
    const QString &d = lines[dashes];
    for (int i = 0; i < d.size();) {
        if (d[i] != QLatin1Char('-')) {
            ++i;
            continue;
        }
        int j = i;
        while (j < d.size() && d[j] == QLatin1Char('-'))
            ++j;
        cols.emplace_back(i, j - i);
        i = j;
    }
    // The rows below read columns 0 to 4, so fewer than five would index past the end.
    if (cols.size() < 5)
        return f;
    for (int i = dashes + 1; i < lines.size(); ++i) {
        const QString &l = lines[i];
        if (l.trimmed().isEmpty())
            continue;
        // Cuts by position because a type such as "Type 1" holds a blank and would fall apart in a
        // split. A line that ends early gives empty fields.
        auto col = [&](int c) { return l.mid(cols[c].first, cols[c].second).trimmed(); };
        FontInfo fi;
        fi.name = col(0);
        static const QRegularExpression prefix(QStringLiteral("^[A-Z]{6}\\+"));
        fi.name.remove(prefix);
        fi.type = col(1);
        fi.encoding = col(2);
        fi.embedded = col(3) == QLatin1String("yes");
        fi.subset = col(4) == QLatin1String("yes");
        f.fonts.push_back(fi);
    }
    // A table with a head and no rows is a valid answer: ok with an empty list.
    f.ok = true;
    return f;
}

ToolResult textRun(const QString &path, bool layout)
{
    QStringList args;
    if (layout)
        args << QStringLiteral("-layout");
    // The final "-" sends the text to standard output, where run() picks it up.
    args << QStringLiteral("-enc") << QStringLiteral("UTF-8") << path << QStringLiteral("-");
    return run(QStringLiteral("pdftotext"), args);
}

QString text(const QString &path, bool layout)
{
    return textRun(path, layout).out;
}

QStringList pageTexts(const QString &path)
{
    // pdftotext ends each page with a form feed, so the split leaves one empty piece after the
    // last page. Just that piece goes: "A\f\f" still gives two pages, the second blank. Empty
    // output gives an empty list.
    QStringList pages = text(path).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

static QString unescapeHtml(QString s)
{
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&apos;"), QLatin1String("'"));
    // Must come last. The word "&lt;" is printed as "&amp;lt;", and replacing the ampersand first
    // would turn it into "<".
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}

BBox bbox(const QString &path)
{
    BBox b;
    const ToolResult r = run(QStringLiteral("pdftotext"),
                             {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                              QStringLiteral("-")});
    b.raw = r.out;
    if (!r.ok)
        return b;
    static const QRegularExpression pageRe(QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)">)re"));
    static const QRegularExpression wordRe(
        QStringLiteral(R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">(.*)</word>)re"));
    // Goes up at each page element, so the words that follow carry page numbers from 1. The page
    // size is overwritten each time and ends up as the last page's.
    int page = 0;
    for (const QString &line : r.out.split(QLatin1Char('\n'))) {
        const auto pm = pageRe.match(line);
        if (pm.hasMatch()) {
            ++page;
            b.pageWidth = pm.captured(1).toDouble();
            b.pageHeight = pm.captured(2).toDouble();
            continue;
        }
        const auto wm = wordRe.match(line);
        if (wm.hasMatch()) {
            Word w;
            w.page = page;
            w.xMin = wm.captured(1).toDouble();
            w.yMin = wm.captured(2).toDouble();
            w.xMax = wm.captured(3).toDouble();
            w.yMax = wm.captured(4).toDouble();
            w.text = unescapeHtml(wm.captured(5));
            b.words.push_back(w);
        }
    }
    b.ok = page > 0;
    return b;
}

Images images(const QString &path)
{
    Images im;
    const ToolResult r = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    im.raw = r.out;
    if (!r.ok)
        return im;
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    static const QRegularExpression ws(QStringLiteral("\\s+"));
    // Skips the two heading lines, the column names and the dashes.
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList f = lines[i].trimmed().split(ws, Qt::SkipEmptyParts);
        // page num type width height color comp bpc enc ...
        if (f.size() < 9)
            continue;
        ImageInfo ii;
        ii.page = f[0].toInt();
        ii.type = f[2];
        ii.width = f[3].toInt();
        ii.height = f[4].toInt();
        ii.color = f[5];
        ii.enc = f[8];
        im.images.push_back(ii);
    }
    im.ok = true;
    return im;
}

QImage render(const QString &path, int page, int dpi, ToolResult *result)
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/pdftools-XXXXXX"));
    ToolResult r;
    QImage image;
    if (dir.isValid()) {
        const QString prefix = dir.filePath(QStringLiteral("page"));
        // The same page is given as first and last, and -singlefile leaves the page number out of
        // the name, so the output is exactly prefix plus ".png".
        r = run(QStringLiteral("pdftoppm"),
                {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                 QString::number(page), QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"),
                 path, prefix});
        // A normal exit without a loadable picture is turned into a failure. The pixels are in
        // memory once loaded, so the folder may go on return.
        if (r.ok && !image.load(prefix + QStringLiteral(".png"))) {
            r.ok = false;
            r.err += QStringLiteral("no page %1 written").arg(page);
        }
    } else {
        r.err = QStringLiteral("no temporary folder");
    }
    if (result)
        *result = r;
    return r.ok ? image : QImage();
}

QString withoutBidiMarks(QString text)
{
    // Each of these marks is a single UTF-16 unit, so testing unit by unit cannot split a
    // surrogate pair.
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
    });
    return text;
}

} // namespace pdftools
