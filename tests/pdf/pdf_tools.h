#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

// Runs the poppler command-line tools on a PDF and parses what they print.
namespace pdftools {

struct ToolResult {
    bool ok = false;        // started, finished in time and exited 0
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs `program args...` and waits (30 s at most).
ToolResult run(const QString &program, const QStringList &args);

// Writes bytes to a temporary file that lives until the object is gone.
class TempPdf {
public:
    explicit TempPdf(const QByteArray &bytes);
    ~TempPdf();
    TempPdf(const TempPdf &) = delete;
    TempPdf &operator=(const TempPdf &) = delete;
    QString path() const { return m_path; }
    bool ok() const { return !m_path.isEmpty(); }

private:
    QString m_dir;
    QString m_path;
};

struct Info {
    bool ok = false;
    int pages = 0;
    double pageWidth = 0;   // points, first page
    double pageHeight = 0;
    QString title, author, subject, keywords;   // empty when absent
    QString raw;
};
Info info(const QString &path);

struct FontInfo {
    QString name;           // without the subset prefix "ABCDEF+"
    QString type;           // "Type 1", "TrueType", "CID TrueType", ...
    QString encoding;
    bool embedded = false;
    bool subset = false;
};
struct Fonts {
    bool ok = false;
    std::vector<FontInfo> fonts;
    QString raw;
    QString err;            // what pdffonts printed on stderr
};
Fonts fonts(const QString &path);

// Plain text, pages separated by form feeds ("\f").
QString text(const QString &path, bool layout = false);
// The same run of pdftotext, with its exit code and stderr.
ToolResult textRun(const QString &path, bool layout = false);
QStringList pageTexts(const QString &path);

struct Word {
    int page = 0;           // from 1
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;   // points, origin top-left
    QString text;
};
struct BBox {
    bool ok = false;
    double pageWidth = 0, pageHeight = 0;
    std::vector<Word> words;
    QString raw;
};
BBox bbox(const QString &path);

struct ImageInfo {
    int page = 0;
    int width = 0, height = 0;
    QString type;           // "image", "smask", ...
    QString color;          // "rgb", "gray", ...
    QString enc;            // "jpeg", "image", ...
};
struct Images {
    bool ok = false;
    std::vector<ImageInfo> images;
    QString raw;
};
Images images(const QString &path);

// One page (from 1) as pixels at that resolution; a null image when pdftoppm fails, with what it said
// in *result.
QImage render(const QString &path, int page, int dpi, ToolResult *result = nullptr);

// The text without the bidi formatting marks (LRM, RLM, embeddings,
// overrides and isolates).
QString withoutBidiMarks(QString text);

} // namespace pdftools
