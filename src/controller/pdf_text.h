#pragma once

#include <QByteArray>
#include <QString>

#include <hpdf.h>

#include <memory>
#include <vector>

// Text for the PDF writer: font choice per character (the two standard Helvetica faces for what WinAnsi
// covers, embedded TrueType fonts for the rest), Arabic joining and right-to-left order, and line breaking
// with exact advance widths.
namespace pdf::textlayout {

inline constexpr int kHelvetica = 0;
inline constexpr int kHelveticaBold = 1;

// An embedded fallback font (ids from 2 on).
struct FontFile {
    QString path;
    int index = 0;          // face index in a collection
    double ascent = 0;      // em units, positive
    double descent = 0;     // em units, positive
};
FontFile fontFile(int fontId);
// Loads a TrueType file (or one face of a collection) into the document for
// embedding; its font name, or null.
const char *loadTrueType(HPDF_Doc doc, const QString &path, int index);
bool isStandardFont(int fontId);

// One character ready to draw, in logical order.
struct Glyph {
    char32_t cp = 0;        // after shaping; drawn in this font
    int font = kHelvetica;
    double advance = 0;     // at size 1
    unsigned char level = 0;  // bidi embedding level
    bool space = false;     // a break opportunity that is dropped at line ends
    bool breakBefore = false; // a line may break before this character (ideographs)
};

struct Paragraph {
    std::vector<Glyph> glyphs;
    bool bidi = false;
};

// A text shaped once, laid out for any width.
struct Shaped {
    std::vector<Paragraph> paragraphs;
    bool bold = false;
};
std::shared_ptr<const Shaped> shape(const QString &text, bool bold);

struct Run {
    int font = kHelvetica;
    QByteArray bytes;       // WinAnsi for the standard faces, UTF-8 otherwise
    double x = 0;           // from the line's start
    double width = 0;
};
struct Line {
    std::vector<Run> runs;
    double width = 0;
    double ascent = 0;      // points
    double descent = 0;
};
struct Lines {
    std::vector<Line> lines;
    double width = 0;       // widest line
    double height = 0;
};
// Breaks into lines no wider than maxWidth (one line with an ellipsis when singleLine). Justified lines
// (all but a paragraph's last) are stretched to maxWidth.
Lines layout(const Shaped &shaped, double size, double maxWidth, bool justify, bool singleLine);

// WinAnsi code of a character, 0 when it has none.
unsigned char winAnsi(char32_t cp);

} // namespace pdf::textlayout
