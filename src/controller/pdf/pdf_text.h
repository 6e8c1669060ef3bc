#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>
#include <vector>

// Text for the PDF writer. Characters that WinAnsi covers are set in the two standard Helvetica faces (not
// embedded); everything else in TrueType faces chosen per script and language, shaped with HarfBuzz as the
// interface shapes it (joining, conjuncts, vowel reordering, marks, mirroring), and embedded as subsets.
// Lines are broken with exact advance widths and put in visual order (bidi).
//
// Each drawn glyph group carries the logical text it stands for, so the writer can make the document read
// back as the text the interface shows (a ToUnicode entry where one glyph stands for its text alone, an
// ActualText span elsewhere).
namespace pdf::textlayout {

inline constexpr int kHelvetica = 0;
inline constexpr int kHelveticaBold = 1;
bool isStandardFont(int fontId);

// The language of the texts shaped from now on ("ja", "ar", ...): it picks the face for Han characters
// (Japanese, Korean or Chinese) and the shaping rules. English when never set.
void setLanguage(const QString &code);
// Whether the texts shaped from now on belong to a right-to-left document: a paragraph without a letter of
// either direction (numbers, a date, an arrow) then takes that direction. Left to right when never set.
void setRightToLeft(bool rightToLeft);

// An embedded font id (from 2 on) draws with one face; a face without a bold of its own is drawn bold by
// stroking its outlines as well as filling them.
struct FontFile {
    int face = -1;
    bool syntheticBold = false;
    double ascent = 0;      // em units, positive
    double descent = 0;     // em units, positive
};
FontFile fontFile(int fontId);

// What the writer needs of an embedded face (1000 units per em).
struct FaceInfo {
    QByteArray postScriptName;
    QString path;
    int index = 0;          // face index in a collection
    bool bold = false;
    double ascent = 0, descent = 0, capHeight = 0;
    std::array<double, 4> bbox{};
};
FaceInfo faceInfo(int face);
// Advance widths of a face's glyphs by id, 1000 units per em, rounded as the writer writes them. Lives as
// long as the program.
const std::vector<int> &glyphWidths(int face);
// The face cut down to these glyphs (and every glyph their composites use), glyph ids kept; empty on failure.
QByteArray subsetFace(int face, const std::vector<unsigned> &gids);

struct PlacedGlyph {
    unsigned gid = 0;
    double x = 0;           // points from the run's start
    double y = 0;           // points above the baseline
};

// Elements [first, first + count) of a run (glyphs, or bytes of a standard run) read as `text`.
// `alone`: one glyph that stands for exactly this text.
struct TextSpan {
    int first = 0;
    int count = 0;
    QString text;
    bool alone = false;
};

struct Run {
    int font = kHelvetica;
    QByteArray bytes;                  // standard faces: WinAnsi codes
    std::vector<PlacedGlyph> glyphs;   // embedded faces
    std::vector<TextSpan> spans;       // embedded: every glyph; standard: characters drawn mirrored
    double x = 0;                      // from the line's start
    double width = 0;
};
struct Line {
    std::vector<Run> runs;
    double width = 0;
    double ascent = 0;      // points
    double descent = 0;
    bool rightToLeft = false;   // its paragraph reads from the right
};
struct Lines {
    std::vector<Line> lines;
    double width = 0;       // widest line
    double height = 0;
};

// A text shaped once, laid out for any width. The same text (in the same language, direction and weight)
// gives the same shaped text while anything still holds it.
struct Shaped;
std::shared_ptr<const Shaped> shape(const QString &text, bool bold);

// Breaks into lines no wider than maxWidth (one line with an ellipsis when singleLine). Justified lines
// (all but a paragraph's last) are stretched to maxWidth.
Lines layout(const Shaped &shaped, double size, double maxWidth, bool justify, bool singleLine);
// The same, kept with the shaped text: asked again for the same size, width and manner, it gives the same
// lines.
std::shared_ptr<const Lines> laidOut(const Shaped &shaped, double size, double maxWidth, bool justify,
                                     bool singleLine);

// WinAnsi code of a character, 0 when it has none.
unsigned char winAnsi(char32_t cp);

} // namespace pdf::textlayout
