#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// A small block layout layer over libharu: blocks are measured, placed and split over A4 pages.
// Sizes: a text is as wide as its widest line (the whole available width when centred, end-aligned or
// justified); a row is as wide as its items, or the whole width when it has a spacer or a main alignment
// other than Start; a column is as wide as its widest item; a box's border is drawn inside its size.
// Everything is black.
// In a right-to-left document the start side is the right: rows run from the right, stacks, boxes and texts
// put their Start at the right and their End at the left, and blocks stand at the right margin.
namespace pdf {

enum class Align { Start, Center, End, SpaceBetween };
enum class Fit { Contain, Cover };
struct Block;                        // opaque node of the layout tree
using BlockPtr = std::shared_ptr<const Block>;

struct TextStyle {
    double size = 12;
    bool bold = false;
    bool justify = false;
    bool singleLine = false;
    Align align = Align::Start;
};
BlockPtr text(const QString &text, TextStyle style = {});
// The language of the texts made from now on ("ja", "ar_EG", ...): picks the face for Han characters and
// the shaping rules.
void setTextLanguage(const QString &code);
// Whether the blocks made from now on belong to a right-to-left document. Left to right when never set.
void setRightToLeft(bool rightToLeft);
// Empty or undecodable bytes: the box keeps its size and shows nothing.
BlockPtr image(const QByteArray &bytes, double width, double height, Fit fit = Fit::Contain, bool circle = false);
BlockPtr rule();                     // horizontal 1-point black line over the available width
BlockPtr space(double height);       // vertical gap (in a row: use gap())
BlockPtr gap(double width);          // horizontal gap
BlockPtr spacer();                   // flexible: takes the remaining main-axis space
BlockPtr bar(double width, double height);  // solid black bar
// Solid black vertical line as tall as the tallest other item of the row it stands in (it never makes
// the row taller); anywhere else it has no height and draws nothing.
BlockPtr divider(double width);

struct StackStyle {
    Align main = Align::Start;
    Align cross = Align::Start;
    double spacing = 0;
};
BlockPtr column(std::vector<BlockPtr> items, StackStyle style = {});   // vertical stack (divisible at page breaks)
BlockPtr row(std::vector<BlockPtr> items, StackStyle style = {});      // horizontal stack

struct BoxStyle {
    std::optional<double> width, height, minWidth, maxWidth, minHeight, maxHeight;
    double padding = 0;
    bool border = false;
    bool fill = false;
    Align align = Align::Start;
};
BlockPtr box(BlockPtr child, BoxStyle style);

inline constexpr double kPageWidth = 595.28;
inline constexpr double kPageHeight = 841.89;
inline constexpr double kMargin = 20;
inline constexpr double kContentWidth = kPageWidth - 2 * kMargin;
inline constexpr double kContentHeight = kPageHeight - 2 * kMargin;

// A4 portrait 595.28 x 841.89, 20-point margins; header and footer repeated on every page.
class Document {
public:
    Document();
    ~Document();
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;
    Document(Document &&) noexcept;
    Document &operator=(Document &&) noexcept;

    void setHeader(BlockPtr header);
    void setFooter(BlockPtr footer);
    void addGroup(std::vector<BlockPtr> blocks);   // starts on a new page; laid out at once
    int pageCount() const;                         // pages laid out so far (an empty document -> 1 on save)
    // Serialises; on failure returns an empty array and sets *error. libharu errors never throw through C.
    QByteArray save(QString *error = nullptr) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace pdf
