/*
 * Turns blocks into PDF bytes in three stages. Makers such as text() and row() build a tree of
 * blocks; layout() measures a tree at a given width and returns nodes with sizes and relative
 * places; Document spreads the nodes over pages and records a placement for each piece.
 * Document::save() then lets a Writer draw the pages with libharu. Coordinates run down from the
 * page's top until the Writer flips them. Nodes point to blocks without owning them, so the
 * document and its pages hold the blocks. Header and footer belong before the first group, because
 * they set the room for the flow.
 */
#include "controller/pdf/pdf_document.h"

#include "controller/pdf/pdf_text.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>

#include <hpdf.h>
#include <hpdf_doc.h>
#include <hpdf_objects.h>
#include <hpdf_pages.h>
#include <hpdf_streams.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <string>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>

namespace pdf {

namespace tl = textlayout;

// One struct serves all kinds, and the kind decides which fields count. A block says nothing about
// its place: that is in the nodes made from it, so one block can be laid out more than once.
struct Block {
    // Space has a height and no width, Gap a width and no height. A Spacer takes a share of a
    // row's leftover width, and a Divider gets the height of its row.
    enum class Kind { Text, Image, Rule, Space, Gap, Spacer, Bar, Divider, Column, Row, Box };
    Kind kind = Kind::Space;
    bool rightToLeft = false;   // made for a right-to-left document
    // Used by Image, Space, Gap, Bar and Divider. A Box has its own optional sizes in boxStyle.
    double width = 0, height = 0;
    // text
    std::shared_ptr<const tl::Shaped> shaped;
    TextStyle textStyle;
    // image
    QByteArray bytes;
    Fit fit = Fit::Contain;
    bool circle = false;
    // stacks and boxes
    std::vector<BlockPtr> items;
    StackStyle stack;
    BlockPtr child;
    BoxStyle boxStyle;
};

namespace {

using Kind = Block::Kind;

// The direction for blocks made from now on. make() copies it into each block, so layout and
// drawing depend on the block and not on the value at that later time.
std::atomic<bool> g_rightToLeft{false};

std::shared_ptr<Block> make(Kind kind)
{
    auto b = std::make_shared<Block>();
    b->kind = kind;
    b->rightToLeft = g_rightToLeft;
    return b;
}

// NaN and infinity would spread through every sum of the layout, so they are replaced as soon as a
// size comes in.
double finite(double v, double fallback = 0)
{
    return std::isfinite(v) ? v : fallback;
}

// Both -5 and NaN become 0.
double nonNegative(double v)
{
    return std::max(0.0, finite(v));
}

// A block laid out at a width: its size and its children's places, relative to itself.
struct Node {
    // Not owned: whoever keeps a node must also keep its block, as Document does in `owned`,
    // `header` and `footer`.
    const Block *block = nullptr;
    double x = 0, y = 0, w = 0, h = 0;
    std::vector<Node> children;
    // Set for text nodes; the line breaks found during measuring are the ones that are drawn.
    std::shared_ptr<const tl::Lines> lines;
    // Set by layoutBox when the content is larger than the box or sticks out of it; draw() then
    // clips the children.
    bool clip = false;
};

// Breaking into lines depends on the width and can be repeated; the shaping was done once, in
// text().
std::shared_ptr<const tl::Lines> textLines(const Block &b, double maxWidth)
{
    return tl::laidOut(*b.shaped, b.textStyle.size, maxWidth, b.textStyle.justify, b.textStyle.singleLine);
}

// Width a row can count on for a child before laying it out.
double fixedWidth(const Block &b)
{
    // Texts, columns and boxes without a width count as 0, since their width is known after they
    // are laid out and not before.
    switch (b.kind) {
    case Kind::Image:
    case Kind::Gap:
    case Kind::Bar:
    case Kind::Divider:
        return b.width;
    case Kind::Box:
        return b.boxStyle.width ? nonNegative(*b.boxStyle.width) : 0;
    default:
        return 0;
    }
}

// `shrink`: the block shares its width with others in a row, so a text takes only the width it needs.
Node layout(const Block &b, double maxWidth, bool shrink = false);

// Children are stacked at their full heights, and the column becomes as wide as its widest child.
// With heights 10 and 20 and a spacing of 4 the children start at 0 and 14 and the column is 34
// high.
Node layoutColumn(const Block &b, double maxWidth, bool shrink)
{
    Node n;
    n.block = &b;
    double y = 0, w = 0;
    for (size_t i = 0; i < b.items.size(); ++i) {
        Node c = layout(*b.items[i], maxWidth, shrink);
        if (i > 0)
            y += b.stack.spacing;
        c.y = y;
        y += c.h;
        w = std::max(w, c.w);
        n.children.push_back(std::move(c));
    }
    n.w = std::min(w, maxWidth);
    n.h = y;
    // A second pass, because the column's width is known only after the last child. Start means
    // the right edge in a right-to-left block, so End leads there just in a left-to-right one; the
    // remaining case keeps x at 0.
    for (Node &c : n.children) {
        if (b.stack.cross == Align::Center)
            c.x = (n.w - c.w) / 2;
        else if ((b.stack.cross == Align::End) != b.rightToLeft)
            c.x = n.w - c.w;
    }
    return n;
}

// Lays the items out from first to last, each in the width not yet used, then hands out what is
// left and mirrors the row if needed. Mirroring comes last, so the steps before it need to know
// one direction only.
Node layoutRow(const Block &b, double maxWidth)
{
    Node n;
    n.block = &b;
    const size_t count = b.items.size();
    const double spacing = count > 1 ? b.stack.spacing * double(count - 1) : 0;
    // Entry i holds the fixed widths from item i to the end; the extra zero at the end serves the
    // last item. In a row of 100 with a text, a gap of 10 and a box of 30, the text may use 100 -
    // 40 = 60, so it cannot push the box out.
    std::vector<double> laterFixed(count + 1, 0);
    for (size_t i = count; i-- > 0;)
        laterFixed[i] = laterFixed[i + 1] + fixedWidth(*b.items[i]);
    double used = spacing;
    int spacers = 0;
    for (size_t i = 0; i < count; ++i) {
        const Block &item = *b.items[i];
        // The spacer still gets an empty node, so that children and items keep the same indexes;
        // its width is filled in below.
        if (item.kind == Kind::Spacer) {
            ++spacers;
            Node c;
            c.block = &item;
            n.children.push_back(c);
            continue;
        }
        const double room = std::max(0.0, maxWidth - used - laterFixed[i + 1]);
        Node c = layout(item, room, true);
        used += c.w;
        n.children.push_back(std::move(c));
    }
    const double leftover = std::max(0.0, maxWidth - used);
    // With a spacer, or with any alignment but Start, the row needs the full width to have
    // something to distribute. Otherwise it is as wide as its items.
    const bool fills = spacers > 0 || b.stack.main != Align::Start;
    n.w = fills ? maxWidth : std::min(used, maxWidth);
    double x = 0, between = b.stack.spacing;
    // Spacers share the whole leftover among themselves, so the main alignment has no effect when
    // there is one. SpaceBetween adds its share to the normal spacing and needs at least two
    // items, which also avoids a division by zero.
    if (spacers == 0) {
        if (b.stack.main == Align::Center)
            x = leftover / 2;
        else if (b.stack.main == Align::End)
            x = leftover;
        else if (b.stack.main == Align::SpaceBetween && count > 1)
            between += leftover / double(count - 1);
    }
    double h = 0;
    for (size_t i = 0; i < count; ++i) {
        Node &c = n.children[i];
        if (c.block->kind == Kind::Spacer)
            c.w = leftover / spacers;
        c.x = x;
        x += c.w + between;
        h = std::max(h, c.h);
    }
    n.h = h;
    // Runs after the first loop because the row's height must be known before items can be
    // stretched or aligned. A mirrored item keeps its distance from the edge: 30 wide at x 0 in a
    // row of 100 goes to 70.
    for (Node &c : n.children) {
        if (b.rightToLeft)
            c.x = n.w - c.x - c.w;   // the first item at the right
        if (c.block->kind == Kind::Divider)
            c.h = h;   // laid out with no height, so h is the other items' tallest
        if (b.stack.cross == Align::Center)
            c.y = (h - c.h) / 2;
        else if (b.stack.cross == Align::End)
            c.y = h - c.h;
    }
    return n;
}

// The lower limit is applied last and therefore wins when the two contradict: with a minimum of 50
// and a maximum of 40 the result is 50.
double clampTo(double v, const std::optional<double> &lo, const std::optional<double> &hi)
{
    if (hi)
        v = std::min(v, nonNegative(*hi));
    if (lo)
        v = std::max(v, nonNegative(*lo));
    return v;
}

// Works from the outside in and back: an outer width to measure the content in, then the box's
// real size from the content, then the content's place inside. The width on offer caps the result,
// even above a larger minimum width.
Node layoutBox(const Block &b, double maxWidth, bool shrink)
{
    const BoxStyle &s = b.boxStyle;
    const double pad = nonNegative(s.padding);
    Node n;
    n.block = &b;
    // Without a width of its own, the box measures its content in all the width on offer. The
    // minimum is left out here and applied once the content's width is known.
    double outer = s.width ? clampTo(nonNegative(*s.width), s.minWidth, s.maxWidth)
                           : clampTo(maxWidth, std::nullopt, s.maxWidth);
    outer = std::min(outer, maxWidth);
    // A box of a given width gives its content that width to fill.
    Node c = b.child ? layout(*b.child, std::max(0.0, outer - 2 * pad), shrink && !s.width) : Node{};
    // A box without a width closes around its content: 80 wide with a padding of 4 gives 88. The
    // same goes for the height, where a fixed one can be less than the content needs.
    n.w = s.width ? outer : std::min(maxWidth, clampTo(c.w + 2 * pad, s.minWidth, s.maxWidth));
    n.h = s.height ? clampTo(nonNegative(*s.height), s.minHeight, s.maxHeight)
                   : clampTo(c.h + 2 * pad, s.minHeight, s.maxHeight);
    if (!b.child)
        return n;
    const double innerW = std::max(0.0, n.w - 2 * pad), innerH = std::max(0.0, n.h - 2 * pad);
    c.x = pad;
    c.y = pad;
    // With Center or End, content larger than the inner area gets a place before the padding,
    // possibly below zero; the clip test further down catches that.
    if (s.align == Align::Center) {
        c.x += (innerW - c.w) / 2;
        c.y += (innerH - c.h) / 2;
    } else if (s.align == Align::End) {
        c.x += innerW - c.w;
        c.y += innerH - c.h;
    }
    if (b.rightToLeft)
        c.x = n.w - c.x - c.w;
    // The tolerance keeps rounding noise from switching on a clip. Overflow that merely eats into
    // the padding also counts.
    n.clip = c.w > innerW + 1e-6 || c.h > innerH + 1e-6 || c.x < 0 || c.y < 0;
    n.children.push_back(std::move(c));
    return n;
}

// Measures without changing the block, and each kind returns a node whose x and y are still 0; the
// parent places it. Negative widths are taken as 0, so the cases below can rely on a valid width.
Node layout(const Block &b, double maxWidth, bool shrink)
{
    maxWidth = std::max(0.0, maxWidth);
    Node n;
    n.block = &b;
    switch (b.kind) {
    case Kind::Text: {
        n.lines = textLines(b, maxWidth);
        // Right-to-left text starts at the right edge of the width it has, unless it shares that width.
        const bool rightToLeft = std::any_of(n.lines->lines.begin(), n.lines->lines.end(),
                                             [](const tl::Line &l) { return l.rightToLeft; });
        // A text that must be aligned inside its width has to occupy all of it, or there would be
        // no edge to align to. In a row, right-to-left text gives this up, because it would take
        // the room of the items after it.
        const bool full = b.textStyle.align != Align::Start || b.textStyle.justify || (rightToLeft && !shrink);
        n.w = full ? maxWidth : std::min(n.lines->width, maxWidth);
        n.h = n.lines->height;
        return n;
    }
    case Kind::Image:
    case Kind::Bar:
        n.w = std::min(b.width, maxWidth);
        n.h = b.height;
        return n;
    // A rule is one point high and takes all the width it is offered, unlike a bar, which has a
    // size of its own.
    case Kind::Rule:
        n.w = maxWidth;
        n.h = 1;
        return n;
    case Kind::Space:
        n.h = b.height;
        return n;
    case Kind::Gap:
    case Kind::Divider:
        n.w = std::min(b.width, maxWidth);
        return n;
    case Kind::Spacer:
        return n;
    case Kind::Column:
        return layoutColumn(b, maxWidth, shrink);
    case Kind::Row:
        return layoutRow(b, maxWidth);
    case Kind::Box:
        return layoutBox(b, maxWidth, shrink);
    }
    return n;
}

// A rectangle measured from the page's top left corner, with y growing downwards.
struct ClipRect {
    double x = 0, y = 0, w = 0, h = 0;
};

// One piece to draw on a page. The node can lie deep inside the tree of `root`, as when a column
// is split and its children are placed one by one.
struct Placement {
    std::shared_ptr<const Node> root;   // keeps the laid-out tree alive
    const Node *node = nullptr;
    double x = 0, y = 0;                // page position of the node's top left, from the page's top
    std::optional<ClipRect> clip;
};

// Each page keeps the header and footer it was opened with. The blocks are stored beside the nodes
// because the nodes point into them.
struct Page {
    BlockPtr header, footer;
    std::shared_ptr<const Node> headerNode, footerNode;
    std::vector<Placement> items;
};

// Heights are sums of doubles; without this slack a block that fits exactly could be sent to the
// next page by a rounding error.
constexpr double kEps = 1e-6;

// Where a laid-out block stands on the page: a block of a right-to-left document at the right margin.
double startX(const Node &n)
{
    return n.block->rightToLeft ? kMargin + kContentWidth - n.w : kMargin;
}

} // namespace

// ---- block makers ----

BlockPtr text(const QString &t, TextStyle style)
{
    auto b = make(Kind::Text);
    style.size = finite(style.size, 12) > 0 ? style.size : 12;
    b->textStyle = style;
    // Shaping uses the language and direction set at this moment, so both must be set before the
    // text is made. Lines are broken later, once a width is known.
    b->shaped = tl::shape(t, style.bold);
    return b;
}

void setTextLanguage(const QString &code)
{
    tl::setLanguage(code);
}

// Both copies have to agree: the first decides where blocks stand, the second how the text engine
// orders a paragraph.
void setRightToLeft(bool rightToLeft)
{
    g_rightToLeft = rightToLeft;
    tl::setRightToLeft(rightToLeft);
}

// The bytes are kept as they come and decoded when the document is saved. Copying a QByteArray
// shares its buffer, which lets loadImage() recognise a repeated picture by its address.
BlockPtr image(const QByteArray &bytes, double width, double height, Fit fit, bool circle)
{
    auto b = make(Kind::Image);
    b->bytes = bytes;
    b->width = nonNegative(width);
    b->height = nonNegative(height);
    b->fit = fit;
    b->circle = circle;
    return b;
}

BlockPtr rule()
{
    return make(Kind::Rule);
}

BlockPtr space(double height)
{
    auto b = make(Kind::Space);
    b->height = nonNegative(height);
    return b;
}

BlockPtr gap(double width)
{
    auto b = make(Kind::Gap);
    b->width = nonNegative(width);
    return b;
}

BlockPtr spacer()
{
    return make(Kind::Spacer);
}

BlockPtr bar(double width, double height)
{
    auto b = make(Kind::Bar);
    b->width = nonNegative(width);
    b->height = nonNegative(height);
    return b;
}

BlockPtr divider(double width)
{
    auto b = make(Kind::Divider);
    b->width = nonNegative(width);
    return b;
}

// Callers may pass null for an item that is not wanted; layout follows each pointer without a
// test, so they are removed here. No spacing is left in their place.
static std::vector<BlockPtr> withoutNull(std::vector<BlockPtr> items)
{
    items.erase(std::remove(items.begin(), items.end(), nullptr), items.end());
    return items;
}

BlockPtr column(std::vector<BlockPtr> items, StackStyle style)
{
    auto b = make(Kind::Column);
    b->items = withoutNull(std::move(items));
    style.spacing = nonNegative(style.spacing);
    b->stack = style;
    return b;
}

BlockPtr row(std::vector<BlockPtr> items, StackStyle style)
{
    auto b = make(Kind::Row);
    b->items = withoutNull(std::move(items));
    style.spacing = nonNegative(style.spacing);
    b->stack = style;
    return b;
}

// A null child is allowed here, unlike in a stack: the box then has its own size and may still
// show a fill or border.
BlockPtr box(BlockPtr child, BoxStyle style)
{
    auto b = make(Kind::Box);
    b->child = std::move(child);
    b->boxStyle = style;
    return b;
}

// ---- document and page flow ----

struct Document::Private {
    BlockPtr header, footer;
    // Must hold each block of the flow for as long as the pages exist.
    std::vector<BlockPtr> owned;   // laid-out nodes point into these
    std::shared_ptr<const Node> headerNode, footerNode;
    std::vector<Page> pages;

    // Header, footer and flow blocks are all measured at the same full content width; null stays
    // null.
    std::shared_ptr<const Node> laidOut(const BlockPtr &b) const
    {
        return b ? std::make_shared<const Node>(layout(*b, kContentWidth)) : nullptr;
    }

    // Header and footer keep at least a third of the page each for the flow; taller ones are cut.
    static double capped(const std::shared_ptr<const Node> &n)
    {
        return n ? std::min(n->h, kContentHeight / 3) : 0;
    }
    // The limits follow the current header and footer, while finished pages keep their old ones.
    // Setting both before the first addGroup() keeps the two in step.
    double bodyTop() const { return kMargin + capped(headerNode); }
    double bodyBottom() const { return kPageHeight - kMargin - capped(footerNode); }

    // Distance from the page's top to the next free place. It is meaningful after newPage(), which
    // must therefore come before any placing.
    double cursor = 0;

    void newPage()
    {
        Page p;
        p.header = header;
        p.footer = footer;
        p.headerNode = headerNode;
        p.footerNode = footerNode;
        pages.push_back(std::move(p));
        cursor = bodyTop();
    }

    // Asked before opening a page, so that a block too tall for any page does not leave an empty
    // one behind.
    bool atTop() const { return cursor <= bodyTop() + kEps; }

    // Records the piece at the cursor but does not advance it; each caller does that by the height
    // it has used. With `cut`, the piece is limited to the body, so it cannot run into the footer.
    void put(const std::shared_ptr<const Node> &root, const Node &n, double x, bool cut)
    {
        Placement pl{root, &n, x, cursor, std::nullopt};
        if (cut)
            pl.clip = ClipRect{kMargin, bodyTop(), kContentWidth, bodyBottom() - bodyTop()};
        pages.back().items.push_back(std::move(pl));
    }

    // Tries the gentlest way first: put the block here, split a column, split a very long text,
    // move to a new page, and as the last resort cut it off. Rows and boxes are not split, so they
    // move whole.
    void place(const std::shared_ptr<const Node> &root, const Node &n, double x)
    {
        const double body = bodyBottom() - bodyTop();
        if (cursor + n.h <= bodyBottom() + kEps) {
            put(root, n, x, false);
            cursor += n.h;
            return;
        }
        if (n.block->kind == Kind::Column && !n.children.empty()) {
            placeColumn(root, n, x);
            return;
        }
        // A text that would fit on one page is moved there in one piece; splitting by lines is
        // kept for texts taller than the body.
        if (n.block->kind == Kind::Text && n.h > body + kEps && n.lines->lines.size() > 1) {
            placeTextLines(n, x);
            return;
        }
        if (!atTop())
            newPage();
        if (n.h <= body + kEps) {
            put(root, n, x, false);
            cursor += n.h;
            return;
        }
        // Taller than a whole page: cut at the page's end; the flow goes on on the next page.
        put(root, n, x, true);
        // The page counts as full, so the next block with a height opens a new one.
        cursor = bodyBottom();
    }

    // A text taller than a page goes on line by line.
    void placeTextLines(const Node &n, double x)
    {
        // Gathers as many lines as fit, places them as a piece, opens a page and goes on with the
        // next line.
        const auto &all = n.lines->lines;
        size_t i = 0;
        while (i < all.size()) {
            auto lines = std::make_shared<tl::Lines>();
            lines->width = n.lines->width;
            size_t j = i;
            while (j < all.size()) {
                const double lh = all[j].ascent + all[j].descent;
                const bool first = j == i;
                // The first line on a fresh page is taken even if it is too tall. Without this
                // exception no line would be taken there, and the loop would open pages for ever.
                if (cursor + lines->height + lh > bodyBottom() + kEps && !(first && atTop()))
                    break;
                lines->height += lh;
                lines->lines.push_back(all[j]);
                ++j;
            }
            // Not even one line fitted below what is already on the page; the same line is tried
            // again at the top of a new page, where the exception above applies.
            if (j == i) {
                newPage();
                continue;
            }
            // The piece is a copy of the node with its own lines and height. It is its own root,
            // so the placement does not need the tree it came from.
            auto piece = std::make_shared<Node>(n);
            piece->lines = lines;
            piece->h = lines->height;
            // True just for a single line taller than the body, taken by the exception above.
            const bool cut = piece->h > bodyBottom() - bodyTop() + kEps;
            put(piece, *piece, x, cut);
            cursor += piece->h;
            i = j;
            if (i < all.size())
                newPage();
        }
    }

    // Places the children one by one, so a page can end between two of them. Each is moved whole
    // to the next page if it does not fit, except a nested column taller than a page, which is
    // split in turn.
    void placeColumn(const std::shared_ptr<const Node> &root, const Node &n, double x)
    {
        const double body = bodyBottom() - bodyTop();
        for (size_t i = 0; i < n.children.size(); ++i) {
            const Node &c = n.children[i];
            // The spacing is read back from the laid-out places: a child at 34 after one that
            // starts at 14 and is 16 high gives 4. It is dropped when the child starts a new page.
            const double before = i == 0 ? 0 : c.y - (n.children[i - 1].y + n.children[i - 1].h);
            const double cx = x + c.x;
            if (cursor + before + c.h <= bodyBottom() + kEps) {
                cursor += before;
                put(root, c, cx, false);
                cursor += c.h;
                continue;
            }
            // Such a column starts on the current page, since it must be split in any case and
            // moving it first would waste the room left here.
            if (c.h > body + kEps && c.block->kind == Kind::Column && !c.children.empty()) {
                if (!atTop())
                    cursor = std::min(cursor + before, bodyBottom());
                placeColumn(root, c, cx);
                continue;
            }
            if (!atTop())
                newPage();
            // The page is fresh now, so place() either puts the child down, splits a long text or
            // cuts the child.
            place(root, c, cx);
        }
    }
};

// The constructor, destructor and moves are defined here because the unique_ptr needs the complete
// Private to destroy it, and that type exists in this source alone.
Document::Document() : d(std::make_unique<Private>()) {}
Document::~Document() = default;
Document::Document(Document &&) noexcept = default;
Document &Document::operator=(Document &&) noexcept = default;

// Measured at once, because the height of the header decides where the body of the following pages
// begins. Null removes it for those pages.
void Document::setHeader(BlockPtr header)
{
    d->header = std::move(header);
    d->headerNode = d->laidOut(d->header);
}

void Document::setFooter(BlockPtr footer)
{
    d->footer = std::move(footer);
    d->footerNode = d->laidOut(d->footer);
}

// Opens a page even if the group is empty or holds nothing but nulls. The blocks follow each other
// without extra space, so distances have to be blocks of their own.
void Document::addGroup(std::vector<BlockPtr> blocks)
{
    d->newPage();
    for (const BlockPtr &b : blocks) {
        if (!b)
            continue;
        // Kept before it is laid out, since the nodes in the placements will point into this
        // block.
        d->owned.push_back(b);
        auto root = d->laidOut(b);
        d->place(root, *root, startX(*root));
    }
}

int Document::pageCount() const
{
    return int(d->pages.size());
}

// ---- writing ----

namespace {

// The first error libharu has reported since the last recover(); HPDF_OK means none.
struct HaruError {
    HPDF_STATUS code = HPDF_OK;
    HPDF_STATUS detail = 0;
};

// libharu calls this on an error. Later errors are often consequences of the first, so the first
// one is kept for the message.
void recordError(HPDF_STATUS code, HPDF_STATUS detail, void *user)
{
    auto *e = static_cast<HaruError *>(user);
    if (e->code == HPDF_OK) {
        e->code = code;
        e->detail = detail;
    }
}

bool isPng(const QByteArray &b)
{
    return b.startsWith("\x89PNG\r\n\x1a\n");
}

bool isJpeg(const QByteArray &b)
{
    if (!b.startsWith("\xFF\xD8\xFF"))
        return false;
    // A cut-off file lacks its end marker (allowing trailing padding).
    const int tail = int(std::min<qsizetype>(b.size(), 64));
    return b.right(tail).contains("\xFF\xD9");
}

// Writes one document and is then thrown away. The order is fixed: pages first, since drawing them
// finds out which glyphs are used, then the fonts, then the stream.
class Writer {
public:
    // libharu keeps the address of m_error for its callback, so a Writer must stay where it was
    // made while the document lives.
    Writer() { m_doc = HPDF_New(recordError, &m_error); }
    ~Writer()
    {
        if (m_doc)
            HPDF_Free(m_doc);
    }

    QByteArray write(const std::vector<Page> &pages, const Page &emptyPage, QString *error)
    {
        if (!m_doc)
            return fail(error, QStringLiteral("could not create the PDF document"));
        if (HPDF_SetCompressionMode(m_doc, HPDF_COMP_ALL) != HPDF_OK)
            return fail(error);
        // A document without groups still becomes a valid file: one page with the header and
        // footer.
        if (pages.empty())
            drawPage(emptyPage);
        for (const Page &p : pages)
            if (!drawPage(p))
                return fail(error);
        // Must stand between drawing and saving: the glyph lists are complete only now, and the
        // font dictionaries are still without content.
        finishFonts();
        if (HPDF_SaveToStream(m_doc) != HPDF_OK)
            return fail(error);
        QByteArray out;
        // The buffer gets the stream's full size in advance and is filled in one read, after the
        // stream is set back to its start.
        const HPDF_UINT32 size = HPDF_GetStreamSize(m_doc);
        out.resize(qsizetype(size));
        HPDF_UINT32 read = size;
        if (HPDF_ResetStream(m_doc) != HPDF_OK)
            return fail(error);
        const HPDF_STATUS status = HPDF_ReadFromStream(m_doc, reinterpret_cast<HPDF_BYTE *>(out.data()), &read);
        if (m_error.code == HPDF_STREAM_EOF)
            m_error = {};   // reading up to the end is how the stream reports completion
        // The bytes count as a document when the read ended normally or at the end of the stream,
        // delivered the full size and left no other error. Otherwise an empty array goes back.
        if ((status != HPDF_OK && status != HPDF_STREAM_EOF) || read != size || !ok() || size == 0)
            return fail(error);
        return out;
    }

private:
    // Returns the empty array that stands for failure, so callers can return its result directly.
    // Without a text of its own, the message names the first recorded error in hexadecimal.
    QByteArray fail(QString *error, QString text = {})
    {
        if (text.isEmpty())
            text = QStringLiteral("PDF writer error 0x%1 (detail %2)")
                       .arg(QString::number(m_error.code, 16).toUpper())
                       .arg(m_error.detail);
        if (error)
            *error = text;
        return {};
    }

    bool ok() const { return m_error.code == HPDF_OK; }

    // A failure that only loses one thing (a picture, a font): forget it and go on.
    void recover()
    {
        // Both records must be cleared: ours, which ok() reads, and the one inside libharu, which
        // would make its later calls fail too.
        m_error = {};
        HPDF_ResetError(m_doc);
    }

    // Draws header, footer and placements inside one saved graphics state, so the margin clip ends
    // with the page. Errors from the single drawing calls are collected by the callback and read
    // once, at the end.
    bool drawPage(const Page &p)
    {
        m_page = HPDF_AddPage(m_doc);
        if (!m_page)
            return false;
        HPDF_Page_SetWidth(m_page, HPDF_REAL(kPageWidth));
        HPDF_Page_SetHeight(m_page, HPDF_REAL(kPageHeight));
        // Resource names belong to a page: the same font can have another name on the next one.
        m_pageFontNames.clear();
        // Nothing reaches into the margins.
        HPDF_Page_GSave(m_page);
        m_visible = {kMargin, kMargin, kContentWidth, kContentHeight};
        clipTo(m_visible);
        if (p.headerNode) {
            // The same limit of a third as in capped(), so the strip drawn here is the strip the
            // flow has kept free.
            const double h = std::min(p.headerNode->h, kContentHeight / 3);
            withClip(ClipRect{kMargin, kMargin, kContentWidth, h}, h < p.headerNode->h,
                     [&] { draw(*p.headerNode, startX(*p.headerNode), kMargin); });
        }
        if (p.footerNode) {
            const double h = std::min(p.footerNode->h, kContentHeight / 3);
            const double top = kPageHeight - kMargin - h;
            withClip(ClipRect{kMargin, top, kContentWidth, h}, h < p.footerNode->h,
                     [&] { draw(*p.footerNode, startX(*p.footerNode), top); });
        }
        for (const Placement &pl : p.items)
            withClip(pl.clip.value_or(ClipRect{}), pl.clip.has_value(),
                     [&] { draw(*pl.node, pl.x, pl.y); });
        HPDF_Page_GRestore(m_page);
        return ok();
    }

    // Runs f with an added clip and a matching m_visible, then restores both. The two must change
    // together, because text lines are kept or dropped by m_visible alone.
    template<class F>
    void withClip(const ClipRect &r, bool active, F &&f)
    {
        if (!active) {
            f();
            return;
        }
        HPDF_Page_GSave(m_page);
        clipTo(r);
        const ClipRect saved = m_visible;
        // Nested clips intersect: a visible range of 100 to 500 and a clip of 400 to 600 leave 400
        // to 500. No overlap gives a height of 0, not a negative one.
        const double top = std::max(saved.y, r.y), bottom = std::min(saved.y + saved.h, r.y + r.h);
        m_visible = {r.x, top, r.w, std::max(0.0, bottom - top)};
        f();
        m_visible = saved;
        HPDF_Page_GRestore(m_page);
    }

    // PDF measures from the bottom edge: on a page 800 high, a point 100 below the top is at 700.
    static HPDF_REAL py(double top) { return HPDF_REAL(kPageHeight - top); }

    // A PDF rectangle starts at its lower left corner, hence the bottom edge in py(). The clip
    // takes effect with the operator that ends the path, so EndPath has to follow.
    void clipTo(const ClipRect &r)
    {
        HPDF_Page_Rectangle(m_page, HPDF_REAL(r.x), py(r.y + r.h), HPDF_REAL(r.w), HPDF_REAL(r.h));
        HPDF_Page_Clip(m_page);
        HPDF_Page_EndPath(m_page);
    }

    void fillRect(double x, double y, double w, double h)
    {
        if (w <= 0 || h <= 0)
            return;
        HPDF_Page_Rectangle(m_page, HPDF_REAL(x), py(y + h), HPDF_REAL(w), HPDF_REAL(h));
        HPDF_Page_Fill(m_page);
    }

    bool visible(double y, double h) const { return y < m_visible.y + m_visible.h && y + h > m_visible.y; }

    void draw(const Node &n, double x, double y)
    {
        // A node without height is let through, because the strict comparison in visible() would
        // reject it at the upper edge of the area.
        if (!visible(y, n.h) && n.h > 0)
            return;   // wholly clipped away: not written at all
        const Block &b = *n.block;
        switch (b.kind) {
        case Kind::Text:
            drawText(n, x, y);
            break;
        case Kind::Image:
            drawImage(b, x, y, n.w, n.h);
            break;
        case Kind::Rule:
            fillRect(x, y, n.w, 1);
            break;
        case Kind::Bar:
        case Kind::Divider:
            fillRect(x, y, n.w, n.h);
            break;
        case Kind::Box:
            if (b.boxStyle.fill)
                fillRect(x, y, n.w, n.h);
            // A line is drawn half to each side of its path. Moving the path in by 0.5 keeps it
            // inside the box: from 10.5 to 109.5 for a box from 10 to 110.
            if (b.boxStyle.border && n.w >= 1 && n.h >= 1) {
                HPDF_Page_SetLineWidth(m_page, 1);
                HPDF_Page_Rectangle(m_page, HPDF_REAL(x + 0.5), py(y + n.h - 0.5), HPDF_REAL(n.w - 1),
                                    HPDF_REAL(n.h - 1));
                HPDF_Page_Stroke(m_page);
            }
            // The clip covers the children alone; fill and border are already drawn and lie within
            // the box anyway.
            withClip(ClipRect{x, y, n.w, n.h}, n.clip, [&] {
                for (const Node &c : n.children)
                    draw(c, x + c.x, y + c.y);
            });
            break;
        case Kind::Column:
        case Kind::Row:
            for (const Node &c : n.children)
                draw(c, x + c.x, y + c.y);
            break;
        // Space, Gap and Spacer have done their work in the layout and leave nothing to draw.
        default:
            break;
        }
    }

    // ---- Text: written as content operators of our own, since libharu can neither place glyph ids nor
    // say what a glyph reads as.

    struct EmbeddedFace {
        // Created empty when a page first needs the face, so that pages can refer to it, and
        // filled in by finishFonts().
        HPDF_Dict font = nullptr;                       // the Type0 font, filled in when the document ends
        const std::vector<int> *widths = nullptr;       // by glyph id
        // Marks the glyphs written so far; the subset and the width table are made from it.
        std::vector<bool> used;                         // by glyph id
        // Holds the first reading met for a glyph. A later use with another reading is written
        // with an ActualText span instead.
        std::unordered_map<unsigned, QString> reads;    // ToUnicode: what a glyph alone reads as
    };

    // Works on whole hundredths, so there is no exponent and no decimal comma: 12.5 gives 1250 and
    // "12.5", 3 gives "3", -0.05 gives "-0.05". A value that rounds to zero gets no sign.
    static void appendNumber(std::string &out, double v)
    {
        // Two decimals: a hundredth of a point, or of a thousandth of the font size.
        long long hundredths = std::llround(v * 100);
        if (hundredths < 0) {
            out += '-';
            hundredths = -hundredths;
        }
        char buf[32];
        auto [end, ec] = std::to_chars(buf, buf + sizeof(buf), hundredths / 100);
        out.append(buf, end);
        if (const int frac = int(hundredths % 100)) {
            out += '.';
            out += char('0' + frac / 10);
            if (frac % 10)
                out += char('0' + frac % 10);
        }
    }

    // Writes the UTF-16 units with the high byte first, as PDF expects; a character beyond U+FFFF
    // comes out as its two surrogates.
    template<class S>
    static void appendUtf16Hex(S &out, const QString &text)
    {
        static const char hex[] = "0123456789ABCDEF";
        for (QChar c : text) {
            const ushort u = c.unicode();
            out += hex[(u >> 12) & 15];
            out += hex[(u >> 8) & 15];
            out += hex[(u >> 4) & 15];
            out += hex[u & 15];
        }
    }

    template<class S>
    static void appendHexByte(S &out, unsigned char b)
    {
        static const char hex[] = "0123456789ABCDEF";
        out += hex[b >> 4];
        out += hex[b & 15];
    }

    // Text state inside one of our text objects: font and size, and where the current line starts.
    struct TextState {
        std::string font;
        double size = 0;
        double lineX = 0, lineY = 0;
    };

    // The operator is left out when font and size have not changed, which keeps runs in the same
    // font short.
    static void setFont(std::string &ops, TextState &state, const std::string &name, double size)
    {
        if (state.font == name && state.size == size)
            return;
        state.font = name;
        state.size = size;
        ops += '/';
        ops += name;
        ops += ' ';
        appendNumber(ops, size);
        ops += " Tf\n";
    }

    // Moves are relative: each is taken from where the last one really went, so rounding never adds up.
    static void moveTo(std::string &ops, TextState &state, double x, double y)
    {
        // For targets 0.004 and 0.008 from the start, the moves are 0 and 0.01: the second makes
        // up for what the first lost. Adding the exact distances instead would let the error grow
        // along the text.
        const double dx = std::round((x - state.lineX) * 100) / 100, dy = std::round((y - state.lineY) * 100) / 100;
        appendNumber(ops, dx);
        ops += ' ';
        appendNumber(ops, dy);
        ops += " Td\n";
        state.lineX += dx;
        state.lineY += dy;
    }

    // FEFF is the byte order mark that declares the text as UTF-16. The caller must close the span
    // with EMC; the flag makes finishFonts() raise the PDF version.
    void beginActualText(std::string &ops, const QString &text)
    {
        ops += "/Span<</ActualText<FEFF";
        appendUtf16Hex(ops, text);
        ops += ">>>BDC\n";
        m_markedContent = true;
    }

    // Local resource name of a font on the current page.
    std::string fontName(int id)
    {
        // A stored empty name counts as a result too, so a font that failed is not tried again on
        // this page.
        if (auto it = m_pageFontNames.find(id); it != m_pageFontNames.end())
            return it->second;
        HPDF_Font f = nullptr;
        if (tl::isStandardFont(id)) {
            f = HPDF_GetFont(m_doc, id == tl::kHelvetica ? "Helvetica" : "Helvetica-Bold", "WinAnsiEncoding");
        } else {
            // Entries are kept by face, not by font id, so ids that share a face also share one
            // embedded font and one subset.
            EmbeddedFace &face = m_faces[tl::fontFile(id).face];
            if (!face.font) {
                // Entering the empty dictionary in the cross-reference table gives it an object
                // number, which pages can refer to before its content exists.
                face.font = HPDF_Dict_New(m_doc->mmgr);
                if (face.font && HPDF_Xref_Add(m_doc->xref, face.font) != HPDF_OK)
                    face.font = nullptr;
            }
            f = face.font;
        }
        const char *name = f ? HPDF_Page_GetLocalFontName(m_page, f) : nullptr;
        std::string out = name ? std::string(name) : std::string();
        // Losing one font must not end the document; drawText() writes substitute marks when it
        // sees the empty name.
        if (out.empty())
            recover();
        m_pageFontNames.emplace(id, out);
        return out;
    }

    void writeStandardRun(std::string &ops, TextState &state, const tl::Run &run, const std::string &name,
                          double size)
    {
        setFont(ops, state, name, size);
        auto show = [&](int from, int to) {
            if (to <= from)
                return;
            ops += '(';
            for (int i = from; i < to; ++i) {
                const char c = run.bytes[i];
                // Brackets and the backslash have a meaning inside a PDF string and need a
                // backslash before them.
                if (c == '(' || c == ')' || c == '\\')
                    ops += '\\';
                ops += c;
            }
            ops += ") Tj\n";
        };
        // Bytes outside the spans are shown as they are. With 10 bytes and a span of 2 at position
        // 3, the pieces are 0 to 3, the marked 3 to 5, and 5 to 10.
        int at = 0;
        for (const tl::TextSpan &span : run.spans) {
            show(at, span.first);
            beginActualText(ops, span.text);
            show(span.first, span.first + span.count);
            ops += "EMC\n";
            at = span.first + span.count;
        }
        show(at, int(run.bytes.size()));
    }

    // Writes glyph ids with exact positions. Glyphs go into a TJ array that stays open as long as
    // possible; anything that is not a glyph or a shift, such as a rise or a span mark, has to
    // close it first.
    void writeEmbeddedRun(std::string &ops, TextState &state, const tl::Run &run, const std::string &name,
                          double size)
    {
        const tl::FontFile file = tl::fontFile(run.font);
        EmbeddedFace &face = m_faces[file.face];
        // The entry may already exist from fontName(), but without its tables; they must be ready
        // before the first glyph is marked as used.
        if (!face.widths) {
            face.widths = &tl::glyphWidths(file.face);
            face.used.assign(face.widths->size(), false);
        }
        // Advances are in thousandths of the font size. A glyph id outside the table counts as
        // having no width.
        auto advance = [&](unsigned gid) { return gid < face.widths->size() ? (*face.widths)[gid] : 0; };
        setFont(ops, state, name, size);
        // The stroke is 3.5 percent of the size, 0.49 points at size 14. Mode 2 fills and strokes;
        // it is set back after the run, or the following runs would become bold too.
        if (file.syntheticBold) {
            // No bold face: the outlines are stroked as well as filled.
            appendNumber(ops, size * 0.035);
            ops += " w 2 Tr\n";
        }
        bool open = false;
        // `pen` is where the viewer stands after the last glyph, and `rise` the vertical shift now
        // in force; both start at 0 at the point set by moveTo().
        double pen = 0, rise = 0;
        std::vector<int> order;
        auto close = [&] {
            if (open)
                ops += "] TJ\n";
            open = false;
        };
        // A run with a cluster that no glyph stands for alone (a conjunct, a vowel sign drawn before its
        // consonant, a lam-alef) reads as one span: readers split spans into words by the gaps between them.
        std::vector<tl::TextSpan> merged;
        const std::vector<tl::TextSpan> *spans = &run.spans;
        if (std::any_of(run.spans.begin(), run.spans.end(), [](const tl::TextSpan &sp) { return !sp.alone; })) {
            tl::TextSpan all{0, int(run.glyphs.size()), QString(), false};
            for (const tl::TextSpan &sp : run.spans)
                all.text += sp.text;
            merged.push_back(std::move(all));
            spans = &merged;
        }
        for (const tl::TextSpan &span : *spans) {
            // A cluster that needs more than its glyph to be read always gets a span. A single
            // glyph gets one just when its id is already recorded with a different text, as when
            // two letters share a shape.
            bool actual = !span.alone;
            if (span.alone && !span.text.isEmpty()) {
                const unsigned gid = run.glyphs[size_t(span.first)].gid;
                const auto [it, added] = face.reads.emplace(gid, span.text);
                actual = !added && it->second != span.text;
            }
            if (actual) {
                close();
                beginActualText(ops, span.text);
            }
            // A reader takes a span to run from its first glyph's start to its last glyph's end: the
            // leftmost glyph goes out first and the one reaching furthest right last.
            order.clear();
            for (int g = span.first; g < span.first + span.count; ++g)
                order.push_back(g);
            if (order.size() > 1) {
                auto left = [&](int g) { return run.glyphs[size_t(g)].x; };
                auto right = [&](int g) {
                    return left(g) + advance(run.glyphs[size_t(g)].gid) * size / 1000;
                };
                // Rotating moves the chosen glyph and keeps the others in order. The search for
                // the last one begins after the first, so the leftmost glyph keeps its place even
                // if it also reaches furthest.
                auto first = std::min_element(order.begin(), order.end(),
                                              [&](int a, int b) { return left(a) < left(b) - 0.001; });
                std::rotate(order.begin(), first, first + 1);
                auto last = std::max_element(order.begin() + 1, order.end(),
                                             [&](int a, int b) { return right(a) < right(b) - 0.001; });
                std::rotate(last, last + 1, order.end());
            }
            for (int g : order) {
                const tl::PlacedGlyph &glyph = run.glyphs[size_t(g)];
                // Marks above or below the line are placed with a text rise. The comparison has a
                // tolerance so that equal heights do not break the array.
                if (std::abs(glyph.y - rise) > 0.0005) {
                    close();
                    rise = glyph.y;
                    appendNumber(ops, rise);
                    ops += " Ts\n";
                }
                if (!open) {
                    ops += '[';
                    open = true;
                }
                // TJ subtracts its numbers, in thousandths of the size: with the pen at 10, the
                // glyph at 11 and size 10 the shift is -100, which moves one point to the right.
                // Shifts up to 0.05 are too small to matter and are left out.
                const double shift = (pen - glyph.x) * 1000 / size;
                if (std::abs(shift) > 0.05) {
                    appendNumber(ops, shift);
                    ops += ' ';
                }
                ops += '<';
                // The font uses two-byte codes that are the glyph ids themselves, high byte first.
                appendHexByte(ops, uchar(glyph.gid >> 8));
                appendHexByte(ops, uchar(glyph.gid & 0xFF));
                ops += '>';
                if (glyph.gid < face.used.size())
                    face.used[glyph.gid] = true;
                pen = glyph.x + advance(glyph.gid) * size / 1000;
            }
            if (actual) {
                close();
                ops += "EMC\n";
            }
        }
        close();
        // The rise stays in force within the text object, so it has to be set back before the next
        // run.
        if (std::abs(rise) > 0.0005)
            ops += "0 Ts\n";
        if (file.syntheticBold)
            ops += "0 Tr\n";
    }

    // Collects the operators of all lines in one buffer and writes them at the end, so a text that
    // turns out to have nothing to show leaves no trace in the page.
    void drawText(const Node &n, double x, double y)
    {
        const Block &b = *n.block;
        const double size = b.textStyle.size;
        std::string &ops = m_ops;
        ops.clear();
        // Our own text object, in a saved state: libharu's idea of the graphics state stays true.
        ops += "q BT\n";
        TextState state;
        bool any = false;
        double top = y;
        for (const tl::Line &line : n.lines->lines) {
            double lx = x;
            // The layout gave the node its width; each line is shifted inside it here. In a
            // right-to-left block End means the left edge, so every other alignment but Center
            // moves the line to the right.
            if (b.textStyle.align == Align::Center)
                lx += (n.w - line.width) / 2;
            else if (b.rightToLeft ? b.textStyle.align != Align::End
                                   : b.textStyle.align == Align::End || line.rightToLeft)
                lx += n.w - line.width;   // right-to-left lines start at the right, as all do in such a document
            const double baseline = top + line.ascent;
            const bool whole = top >= m_visible.y - kEps
                && top + line.ascent + line.descent <= m_visible.y + m_visible.h + kEps;
            // Advanced before the test, so that a line left out still keeps its room and the
            // following lines stay in place.
            top += line.ascent + line.descent;
            if (!whole)   // a line cut by a clip is left out rather than half drawn
                continue;
            for (const tl::Run &run : line.runs) {
                if (run.bytes.isEmpty() && run.glyphs.empty())
                    continue;
                std::string name = fontName(run.font);
                if (!name.empty()) {
                    // The move comes after the font is known to be usable, so a run that is
                    // skipped leaves the position untouched for the next one.
                    moveTo(ops, state, lx + run.x, py(baseline));
                    if (tl::isStandardFont(run.font))
                        writeStandardRun(ops, state, run, name, size);
                    else
                        writeEmbeddedRun(ops, state, run, name, size);
                    any = true;
                    continue;
                }
                if (tl::isStandardFont(run.font))
                    continue;
                // The face could not be used after all: a visible mark for each character.
                tl::Run marks;
                marks.font = b.textStyle.bold ? tl::kHelveticaBold : tl::kHelvetica;
                // Counted in code points, so a character made of two surrogates gives one mark and
                // not two.
                for (const tl::TextSpan &span : run.spans)
                    marks.bytes += QByteArray(span.text.toUcs4().size(), '?');
                name = fontName(marks.font);
                if (name.empty())
                    continue;
                moveTo(ops, state, lx + run.x, py(baseline));
                writeStandardRun(ops, state, marks, name, size);
                any = true;
            }
        }
        // The buffer already holds the opening operators; dropping it as a whole avoids an
        // unclosed saved state.
        if (!any)
            return;
        ops += "ET Q\n";
        // The operators go straight into the page's content stream, behind what libharu has
        // written there so far, so the drawing order is kept. If that fails, this text is lost and
        // the page goes on.
        auto *attr = static_cast<HPDF_PageAttr>(m_page->attr);
        if (HPDF_Stream_Write(attr->stream, reinterpret_cast<const HPDF_BYTE *>(ops.data()), HPDF_UINT(ops.size()))
            != HPDF_OK)
            recover();
    }

    // Fills in each embedded font: the subset, its widths, what its glyphs read as.
    void finishFonts()
    {
        // A face without a dictionary was never given a name on a page and is passed over.
        for (auto &[faceId, face] : m_faces) {
            if (!face.font)
                continue;
            const tl::FaceInfo info = tl::faceInfo(faceId);
            std::vector<unsigned> gids;
            // Runs upwards through the ids, so the list is sorted; the width ranges below depend
            // on that.
            for (unsigned g = 0; g < face.used.size(); ++g)
                if (face.used[g])
                    gids.push_back(g);
            QByteArray program = tl::subsetFace(faceId, gids);
            // Subset tag: six capitals that tell this subset from others of the face.
            QCryptographicHash hash(QCryptographicHash::Sha1);
            hash.addData(info.postScriptName);
            // The comma keeps lists apart that would otherwise run together, such as 1, 12 and 11,
            // 2.
            for (unsigned g : gids)
                hash.addData(QByteArray::number(g) + ',');
            const QByteArray digest = hash.result();
            QByteArray baseFont;
            for (int i = 0; i < 6; ++i)
                baseFont += char('A' + uchar(digest[i]) % 26);
            baseFont += '+' + info.postScriptName;

            HPDF_MMgr mm = m_doc->mmgr;
            HPDF_Dict file = HPDF_DictStream_New(mm, m_doc->xref);
            if (!file) {
                recover();
                continue;
            }
            file->filter = HPDF_STREAM_FILTER_FLATE_DECODE;
            HPDF_Stream_Write(file->stream, reinterpret_cast<const HPDF_BYTE *>(program.constData()),
                              HPDF_UINT(program.size()));
            // Length1 is the size of the font program before compression; the filter set above is
            // applied when the file is saved.
            HPDF_Dict_AddNumber(file, "Length1", HPDF_INT32(program.size()));

            HPDF_Dict descriptor = HPDF_Dict_New(mm);
            // Being in the cross-reference table makes the descriptor an object of its own, to
            // which the font below refers.
            HPDF_Xref_Add(m_doc->xref, descriptor);
            HPDF_Dict_AddName(descriptor, "Type", "FontDescriptor");
            HPDF_Dict_AddName(descriptor, "FontName", baseFont.constData());
            HPDF_Dict_AddNumber(descriptor, "Flags", 4);   // symbolic: glyphs by id
            HPDF_Array bbox = HPDF_Array_New(mm);
            for (double v : info.bbox)
                HPDF_Array_AddNumber(bbox, HPDF_INT32(std::lround(v)));
            HPDF_Dict_Add(descriptor, "FontBBox", bbox);
            HPDF_Dict_AddNumber(descriptor, "ItalicAngle", 0);
            HPDF_Dict_AddNumber(descriptor, "Ascent", HPDF_INT32(std::lround(info.ascent)));
            HPDF_Dict_AddNumber(descriptor, "Descent", HPDF_INT32(std::lround(info.descent)));
            HPDF_Dict_AddNumber(descriptor, "CapHeight", HPDF_INT32(std::lround(info.capHeight)));
            HPDF_Dict_AddNumber(descriptor, "StemV", info.bold ? 140 : 80);
            HPDF_Dict_Add(descriptor, "FontFile2", file);

            HPDF_Dict cid = HPDF_Dict_New(mm);
            HPDF_Xref_Add(m_doc->xref, cid);
            HPDF_Dict_AddName(cid, "Type", "Font");
            HPDF_Dict_AddName(cid, "Subtype", "CIDFontType2");
            HPDF_Dict_AddName(cid, "BaseFont", baseFont.constData());
            HPDF_Dict system = HPDF_Dict_New(mm);
            HPDF_Dict_Add(system, "Registry", HPDF_String_New(mm, "Adobe", nullptr));
            HPDF_Dict_Add(system, "Ordering", HPDF_String_New(mm, "Identity", nullptr));
            HPDF_Dict_AddNumber(system, "Supplement", 0);
            HPDF_Dict_Add(cid, "CIDSystemInfo", system);
            HPDF_Dict_Add(cid, "FontDescriptor", descriptor);
            // Character codes, CIDs and glyph ids are all the same number here. The pages contain
            // the face's own glyph ids, so the subset has to keep its glyphs under these ids.
            HPDF_Dict_AddName(cid, "CIDToGIDMap", "Identity");
            HPDF_Dict_AddNumber(cid, "DW", 1000);
            HPDF_Array widths = HPDF_Array_New(mm);
            // Neighbouring ids share one list of widths: glyphs 3, 4, 5 and 9 give 3 with three
            // widths and 9 with one. With no glyphs the loop does not run, so face.widths may then
            // still be null.
            for (size_t i = 0; i < gids.size();) {
                size_t j = i + 1;
                while (j < gids.size() && gids[j] == gids[j - 1] + 1)
                    ++j;
                HPDF_Array_AddNumber(widths, HPDF_INT32(gids[i]));
                HPDF_Array list = HPDF_Array_New(mm);
                for (size_t k = i; k < j; ++k)
                    HPDF_Array_AddNumber(list, (*face.widths)[gids[k]]);
                HPDF_Array_Add(widths, list);
                i = j;
            }
            HPDF_Dict_Add(cid, "W", widths);

            HPDF_Dict toUnicode = HPDF_DictStream_New(mm, m_doc->xref);
            toUnicode->filter = HPDF_STREAM_FILTER_FLATE_DECODE;
            // Readers use this table to turn glyphs back into text where no ActualText span says
            // otherwise.
            const QByteArray cmap = toUnicodeCMap(face.reads);
            HPDF_Stream_Write(toUnicode->stream, reinterpret_cast<const HPDF_BYTE *>(cmap.constData()),
                              HPDF_UINT(cmap.size()));

            // Completes the dictionary the pages already refer to; it must stay the same object.
            HPDF_Dict_AddName(face.font, "Type", "Font");
            HPDF_Dict_AddName(face.font, "Subtype", "Type0");
            HPDF_Dict_AddName(face.font, "BaseFont", baseFont.constData());
            HPDF_Dict_AddName(face.font, "Encoding", "Identity-H");
            HPDF_Array descendants = HPDF_Array_New(mm);
            HPDF_Array_Add(descendants, cid);
            HPDF_Dict_Add(face.font, "DescendantFonts", descendants);
            HPDF_Dict_Add(face.font, "ToUnicode", toUnicode);
        }
        if (m_markedContent && m_doc->pdf_version < HPDF_VER_15)
            m_doc->pdf_version = HPDF_VER_15;   // ActualText spans
    }

    static QByteArray toUnicodeCMap(const std::unordered_map<unsigned, QString> &reads)
    {
        // Sorted by glyph id because the hash map has no fixed order, and the same text should
        // give the same table.
        std::vector<std::pair<unsigned, QString>> sorted(reads.begin(), reads.end());
        std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        QByteArray out = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                         "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                         "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                         "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        // The format allows at most 100 entries in a block, so 250 entries become blocks of 100,
        // 100 and 50.
        for (size_t i = 0; i < sorted.size(); i += 100) {
            const size_t end = std::min(sorted.size(), i + 100);
            out += QByteArray::number(qulonglong(end - i)) + " beginbfchar\n";
            for (size_t k = i; k < end; ++k) {
                out += '<';
                appendHexByte(out, uchar(sorted[k].first >> 8));
                appendHexByte(out, uchar(sorted[k].first & 0xFF));
                out += "> <";
                appendUtf16Hex(out, sorted[k].second);
                out += ">\n";
            }
            out += "endbfchar\n";
        }
        out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        return out;
    }

    // Gives the libharu image for some bytes and loads each different picture once. Null means
    // there is nothing to draw; that is no error for the page.
    HPDF_Image loadImage(const QByteArray &bytes)
    {
        if (bytes.isEmpty())
            return nullptr;
        // The same picture comes back on every page and in every row that shows it, mostly as the very
        // same bytes; other pictures are told apart by their size and first differing byte, without
        // hashing every picture whole.
        std::vector<KnownImage> &known = m_images[bytes.size()];
        // The address is a sound test because each known entry holds a copy that shares the
        // buffer: it cannot be freed and its address cannot be used again for other bytes.
        for (const KnownImage &k : known)
            if (k.bytes.constData() == bytes.constData())
                return k.image;
        // The handle is copied before push_back, which may move the elements that k refers to; the
        // function then returns at once, so the loop does not go on over a changed vector.
        for (const KnownImage &k : known)
            if (k.bytes == bytes) {
                const HPDF_Image img = k.image;
                known.push_back({bytes, img});   // found by its address next time
                return img;
            }
        HPDF_Image img = nullptr;
        const auto *data = reinterpret_cast<const HPDF_BYTE *>(bytes.constData());
        const auto size = HPDF_UINT(bytes.size());
        // libpng aborts the process on a damaged file inside libharu: only whole PNGs go there.
        if (isPng(bytes) && !QImage::fromData(bytes, "PNG").isNull())
            img = HPDF_LoadPngImageFromMem(m_doc, data, size);
        else if (isJpeg(bytes))
            img = HPDF_LoadJpegImageFromMem(m_doc, data, size);
        // Reached for unknown formats as well as failed loads. The error must be cleared first, or
        // the second attempt would fail because of it.
        if (!img) {
            recover();
            // Other formats and damaged files: whatever Qt can decode, as PNG.
            QImage decoded;
            if (decoded.loadFromData(bytes) && !decoded.isNull()) {
                QByteArray png;
                QBuffer buf(&png);
                buf.open(QIODevice::WriteOnly);
                if (decoded.save(&buf, "PNG")) {
                    img = HPDF_LoadPngImageFromMem(m_doc, reinterpret_cast<const HPDF_BYTE *>(png.constData()),
                                                   HPDF_UINT(png.size()));
                    if (!img)
                        recover();
                }
            }
        }
        // A failure is stored too, as null, so a broken picture is not decoded again for each row
        // or page that shows it.
        known.push_back({bytes, img});
        return img;
    }

    void drawImage(const Block &b, double x, double y, double w, double h)
    {
        if (w <= 0 || h <= 0)
            return;
        HPDF_Image img = loadImage(b.bytes);
        if (!img)
            return;
        const double iw = HPDF_Image_GetWidth(img), ih = HPDF_Image_GetHeight(img);
        if (iw <= 0 || ih <= 0)
            return;
        // Cover takes the larger scale and fills the area, Contain the smaller and stays inside. A
        // picture of 200 by 100 in a square of 92 becomes 184 by 92 with Cover and 92 by 46 with
        // Contain.
        const double scale = b.fit == Fit::Cover ? std::max(w / iw, h / ih) : std::min(w / iw, h / ih);
        const double dw = iw * scale, dh = ih * scale;
        // Centred in the area. With Cover the offset can be negative, -46 across in the example
        // above, which is why that case needs a clip.
        const double dx = x + (w - dw) / 2, dy = y + (h - dh) / 2;
        const bool needClip = b.circle || b.fit == Fit::Cover;
        if (needClip) {
            HPDF_Page_GSave(m_page);
            // The clips add up: the circle has half the shorter side as its radius, and Cover
            // limits the picture to the rectangle as well.
            if (b.circle) {
                HPDF_Page_Circle(m_page, HPDF_REAL(x + w / 2), py(y + h / 2), HPDF_REAL(std::min(w, h) / 2));
                HPDF_Page_Clip(m_page);
                HPDF_Page_EndPath(m_page);
            }
            if (b.fit == Fit::Cover)
                clipTo({x, y, w, h});
        }
        // libharu places a picture by its lower left corner, hence the bottom edge in py().
        HPDF_Page_DrawImage(m_page, img, HPDF_REAL(dx), py(dy + dh), HPDF_REAL(dw), HPDF_REAL(dh));
        if (needClip) {
            HPDF_Page_GRestore(m_page);
        }
    }

    HaruError m_error;
    // The area in which drawing shows at the moment. drawPage() sets it to the page inside the
    // margins, and withClip() narrows and restores it.
    ClipRect m_visible;
    HPDF_Doc m_doc = nullptr;
    HPDF_Page m_page = nullptr;
    // Emptied for each page; an empty name marks a font that could not be used there.
    std::map<int, std::string> m_pageFontNames;
    std::string m_ops;   // the text object being written, reused   // font id -> resource name on the current page
    // Kept for the whole document, so one subset serves all pages. Elements of a map stay in place
    // when others are added, so references to them remain valid.
    std::map<int, EmbeddedFace> m_faces;          // by face
    bool m_markedContent = false;
    struct KnownImage {
        QByteArray bytes;
        HPDF_Image image = nullptr;
    };
    // Grouping by byte count means that pictures of different sizes are not compared at all.
    std::unordered_map<qsizetype, std::vector<KnownImage>> m_images;   // by size
};

} // namespace

// Each call uses a new Writer and leaves the pages as they are, so a document can be saved again
// or extended afterwards. An empty result means failure, with the reason in `error` if one was
// given.
QByteArray Document::save(QString *error) const
{
    // Built in the same way as newPage() does it, for the case that no group was added.
    Page empty;
    empty.header = d->header;
    empty.footer = d->footer;
    empty.headerNode = d->headerNode;
    empty.footerNode = d->footerNode;
    Writer writer;
    return writer.write(d->pages, empty, error);
}

} // namespace pdf
