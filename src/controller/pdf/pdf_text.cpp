/*
 * Turns Unicode text into positioned glyph runs for a PDF. shape() splits a string into
 * paragraphs, resolves bidi levels, picks a face for each grapheme and shapes runs with HarfBuzz
 * into clusters measured in em; laidOut() and layout() then wrap those clusters into lines at a
 * given size and width. Font ids link the stages: the two standard faces have their own, and ids
 * from 2 up encode a face index and a synthetic-bold bit. Language and direction live in a
 * process-wide registry that is read while shaping, so they have to be set before shape() is
 * called.
 */
#include "controller/pdf/pdf_text.h"

#include <QChar>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fribidi.h>
#include <harfbuzz/hb-ot.h>
#include <harfbuzz/hb-subset.h>
#include <harfbuzz/hb.h>
#include <hpdf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace pdf::textlayout {

namespace {

// Line box of the standard faces, in em: the font box top plus room below the descenders.
constexpr double kStdAscent = 0.93;
constexpr double kStdDescent = 0.27;

// WinAnsi codes 0x80..0x9F; 0 where the code is unused.
constexpr std::array<char16_t, 32> kWinAnsiHigh = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E,
    0x0178};

// Does nothing on purpose: libharu calls it on an error and then returns a failure value, which
// stdWidths() checks as a null document or font.
void ignoreError(HPDF_STATUS, HPDF_STATUS, void *) {}

// Advance widths (1000 units) of the two standard faces, taken from libharu's own metrics.
struct StdWidths {
    // Indexed by font id, then WinAnsi code. Codes below 32, and a face libharu could not supply,
    // stay at 0.
    std::array<std::array<int, 256>, 2> w{};
};

// Fills the table on the first call; call_once makes threads that arrive meanwhile wait for it. A
// failure to create the document is not retried, so the widths then stay zero for the rest of the
// process.
const StdWidths &stdWidths()
{
    static StdWidths widths;
    static std::once_flag once;
    std::call_once(once, [] {
        HPDF_Doc doc = HPDF_New(ignoreError, nullptr);
        if (!doc)
            return;
        const char *names[2] = {"Helvetica", "Helvetica-Bold"};
        for (int f = 0; f < 2; ++f) {
            HPDF_Font font = HPDF_GetFont(doc, names[f], "WinAnsiEncoding");
            if (!font)
                continue;
            for (int c = 32; c < 256; ++c) {
                const HPDF_BYTE b = static_cast<HPDF_BYTE>(c);
                // Measuring a one-byte string gives the advance of that code alone, such as 278
                // for the Helvetica space.
                widths.w[f][c] = static_cast<int>(HPDF_Font_TextWidth(font, &b, 1).width);
            }
        }
        HPDF_Free(doc);
    });
    return widths;
}

// The font id is used directly as the row index, so this accepts the two standard ids and no
// embedded one. A width of 278 becomes 0.278 em.
double stdAdvance(int font, unsigned char code)
{
    return stdWidths().w[size_t(font)][code] / 1000.0;
}

// ---- Faces ---------------------------------------------------------------------------------------------

// One face of a TrueType file, opened once for shaping and subsetting. HarfBuzz objects are immutable
// once made, so shaping needs no lock.
struct Face {
    QString path;
    int index = 0;
    // Set at the very end of openFace(). A face that failed stays in the registry with this false,
    // which keeps its file from being opened again.
    bool ok = false;
    hb_face_t *face = nullptr;
    hb_font_t *font = nullptr;   // scaled to the face's units per em
    int upem = 1000;
    double ascent = 0, descent = 0;   // em
    FaceInfo info;
    std::vector<int> widths;          // every glyph's advance, 1000 units, as the writer writes it

    ~Face()
    {
        // Either pointer may be null, because openFace() can give up before the face or before the
        // font is made.
        if (font)
            hb_font_destroy(font);
        if (face)
            hb_face_destroy(face);
    }

    // Glyph 0 is the "missing" glyph, so it counts as not having the character. Testing ok first
    // matters: a rejected face has no font to ask.
    bool has(char32_t cp) const
    {
        hb_codepoint_t g = 0;
        return ok && hb_font_get_nominal_glyph(font, cp, &g) && g != 0;
    }
};

// Font tables are big-endian. The uchar casts stop bytes from 0x80 up being sign-extended; 0x03
// 0xE8 reads as 1000.
quint16 be16(const char *p) { return quint16((uchar(p[0]) << 8) | uchar(p[1])); }

// Does not return null: each early return hands back a Face with ok still false, so the registry
// can remember the failure, and the destructor releases whatever had been created by then.
std::unique_ptr<Face> openFace(const QString &path, int index)
{
    auto f = std::make_unique<Face>();
    f->path = path;
    f->index = index;
    hb_blob_t *blob = hb_blob_create_from_file_or_fail(QFile::encodeName(path).constData());
    if (!blob)
        return f;
    f->face = hb_face_create(blob, unsigned(index));
    // The face holds its own reference to the blob, so the local one is dropped at once.
    hb_blob_destroy(blob);
    f->upem = int(hb_face_get_upem(f->face));
    // TrueType outlines only, and a licence that allows embedding.
    hb_blob_t *glyf = hb_face_reference_table(f->face, HB_TAG('g', 'l', 'y', 'f'));
    // HarfBuzz returns an empty blob for an absent table, so a length of zero means the face has
    // no glyf outlines, as with a CFF font.
    const bool outlines = hb_blob_get_length(glyf) > 0;
    hb_blob_destroy(glyf);
    bool embeddable = true;
    hb_blob_t *os2 = hb_face_reference_table(f->face, HB_TAG('O', 'S', '/', '2'));
    unsigned os2Len = 0;
    const char *os2Data = hb_blob_get_data(os2, &os2Len);
    // The licence bits are the 16-bit word at offset 8, hence at least ten bytes. With a shorter
    // or absent table the face counts as embeddable.
    if (os2Len >= 10)
        embeddable = (be16(os2Data + 8) & 0x000F) != 0x0002;   // restricted licence
    hb_blob_destroy(os2);
    if (!outlines || !embeddable || f->upem <= 0 || hb_face_get_glyph_count(f->face) == 0)
        return f;
    f->font = hb_font_create(f->face);
    // With the scale equal to the units per em, HarfBuzz reports positions in font units, and
    // dividing by upem gives em.
    hb_font_set_scale(f->font, f->upem, f->upem);
    hb_font_make_immutable(f->font);
    const unsigned glyphs = hb_face_get_glyph_count(f->face);
    f->widths.resize(glyphs);
    // Indexed by glyph id. At 2048 units per em, an advance of 1139 becomes 556.15 and is stored
    // as 556.
    for (unsigned g = 0; g < glyphs; ++g)
        f->widths[g] = int(std::lround(hb_font_get_glyph_h_advance(f->font, g) * 1000.0 / f->upem));

    hb_font_extents_t ext{};
    hb_font_get_h_extents(f->font, &ext);
    // The descender is negative in the font. Here it is negated into a positive depth for line
    // boxes, while info.descent below keeps its sign: at 2048 units per em, -512 gives 0.25 here
    // and -250 there.
    f->ascent = ext.ascender / double(f->upem);
    f->descent = -ext.descender / double(f->upem);

    FaceInfo &info = f->info;
    info.path = path;
    info.index = index;
    char name[128] = {};
    // Holding back one byte of a zeroed array keeps the name terminated whatever its length; a
    // longer name is cut.
    unsigned len = sizeof(name) - 1;
    hb_ot_name_get_utf8(f->face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &len, name);
    QByteArray ps(name);
    ps.replace(' ', "");
    // A face without a usable name takes that of its file, less the last suffix:
    // DejaVuSans-Bold.ttf gives DejaVuSans-Bold.
    if (ps.isEmpty())
        ps = QFileInfo(path).completeBaseName().toLatin1();
    info.postScriptName = ps;
    const double k = 1000.0 / f->upem;
    info.ascent = ext.ascender * k;
    info.descent = ext.descender * k;
    // A face that states no cap height gets 0.7 of its ascent, so an ascent of 1000 gives 700.
    hb_position_t cap = 0;
    info.capHeight = hb_ot_metrics_get_position(f->font, HB_OT_METRICS_TAG_CAP_HEIGHT, &cap) ? cap * k
                                                                                          : info.ascent * 0.7;
    hb_blob_t *head = hb_face_reference_table(f->face, HB_TAG('h', 'e', 'a', 'd'));
    unsigned headLen = 0;
    const char *headData = hb_blob_get_data(head, &headLen);
    // 54 bytes is the full length of the head table. The box is four signed words from offset 36,
    // hence the qint16 cast: 0xFF38 is -200, not 65336. With a shorter table the box and the bold
    // flag keep their defaults.
    if (headLen >= 54) {
        for (int i = 0; i < 4; ++i)
            info.bbox[size_t(i)] = qint16(be16(headData + 36 + 2 * i)) * k;
        info.bold = (be16(headData + 44) & 1) != 0;   // macStyle
    }
    hb_blob_destroy(head);
    f->ok = true;
    return f;
}

// Where a family's faces are looked for first.
enum class Role { Latin, Arabic, Devanagari, Japanese, Korean, Chinese, Other };

// Paths only; the files are opened by faceFor() when a lookup first reaches them. The index
// selects a face inside a collection file and applies to the regular and bold paths alike.
struct Family {
    Role role = Role::Other;
    QString regular, bold;   // bold empty: drawn with a stroked regular
    int index = 0;
};

// Faces are appended and not removed, so a font id, a face index and a Face pointer stay valid for
// as long as the registry exists. lookup(), face() and faceAt() lock the mutex themselves and must
// not be called with it held; faceFor() and roleOf() do not lock, and faceFor() needs the caller
// to hold it.
struct Registry {
    std::mutex mutex;
    std::vector<Family> families;
    std::vector<std::unique_ptr<Face>> faces;
    std::unordered_map<quint64, int> lookups;   // (cp, bold, Han language) -> font id or -1
    QString language = QStringLiteral("en");
    bool rightToLeft = false;   // paragraphs without a letter read from the right

    // The order of the calls below is the order of fallback: lookup() takes the first family that
    // has the character, within the preferred role and then among the others.
    Registry()
    {
        const QString noto = QStringLiteral("/usr/share/fonts/truetype/noto/");
        auto add = [this](Role role, const QString &regular, const QString &bold, int index = 0) {
            // A family whose regular file is missing is left out. A missing bold file just empties
            // the bold path, which makes lookup() answer with a synthetic-bold id.
            if (QFileInfo::exists(regular))
                families.push_back({role, regular, QFileInfo::exists(bold) ? bold : QString(), index});
        };
        // The interface's own choices, with TrueType faces where the interface's are CFF outlines.
        add(Role::Latin, noto + QStringLiteral("NotoSans-Regular.ttf"), noto + QStringLiteral("NotoSans-Bold.ttf"));
        add(Role::Latin, QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"));
        add(Role::Arabic, noto + QStringLiteral("NotoSansArabic-Regular.ttf"),
            noto + QStringLiteral("NotoSansArabic-Bold.ttf"));
        add(Role::Devanagari, noto + QStringLiteral("NotoSansDevanagari-Regular.ttf"),
            noto + QStringLiteral("NotoSansDevanagari-Bold.ttf"));
        add(Role::Japanese, QStringLiteral("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"), QString());
        add(Role::Korean, QStringLiteral("/usr/share/fonts/truetype/nanum/NanumGothic.ttf"),
            QStringLiteral("/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf"));
        add(Role::Chinese, QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"), QString());
        // Sorting by name makes the fallback order depend on which files are installed, not on the
        // order the directory lists them in.
        const QStringList more = QDir(noto).entryList({QStringLiteral("NotoSans*-Regular.ttf")}, QDir::Files,
                                                      QDir::Name);
        for (const QString &f : more) {
            // These three were added above under their own roles; adding them again would have a
            // failed search try them twice.
            if (f == QLatin1String("NotoSans-Regular.ttf") || f.startsWith(QLatin1String("NotoSansArabic-"))
                || f.startsWith(QLatin1String("NotoSansDevanagari-")))
                continue;
            QString bold = f;
            // For example NotoSansThai-Regular.ttf pairs with NotoSansThai-Bold.ttf, if that
            // exists.
            bold.replace(QLatin1String("-Regular."), QLatin1String("-Bold."));
            add(Role::Other, noto + f, noto + bold);
        }
    }

    // Index of an opened face (opened on first use), or -1.
    int faceFor(const QString &path, int index)
    {
        // Failed faces are found here as well and answer -1 without another look at the disk. The
        // caller must hold the mutex, since the list may grow.
        for (size_t i = 0; i < faces.size(); ++i)
            if (faces[i]->path == path && faces[i]->index == index)
                return faces[i]->ok ? int(i) : -1;
        faces.push_back(openFace(path, index));
        return faces.back()->ok ? int(faces.size() - 1) : -1;
    }

    // Decides by script which families to try first. Latin is the answer for whatever is not
    // recognised: a Thai letter tries the Latin families, misses, and is found in the second pass
    // of lookup(). The language matters for Han and its punctuation alone.
    static Role roleOf(char32_t cp, const QString &lang)
    {
        const hb_script_t s = hb_unicode_script(hb_unicode_funcs_get_default(), cp);
        switch (s) {
        case HB_SCRIPT_ARABIC:
            return Role::Arabic;
        case HB_SCRIPT_DEVANAGARI:
            return Role::Devanagari;
        case HB_SCRIPT_HIRAGANA:
        case HB_SCRIPT_KATAKANA:
            return Role::Japanese;
        case HB_SCRIPT_HANGUL:
            return Role::Korean;
        default:
            break;
        }
        // Bopomofo, CJK punctuation and full-width forms follow the Han choice, so a comma such as
        // U+3001 comes from the same face as the characters beside it.
        const bool han = s == HB_SCRIPT_HAN || s == HB_SCRIPT_BOPOMOFO || (cp >= 0x3000 && cp <= 0x303F)
            || (cp >= 0xFF00 && cp <= 0xFFEF);
        if (han)
            return lang == u"ja" ? Role::Japanese : lang == u"ko" ? Role::Korean : Role::Chinese;
        return Role::Latin;
    }

    // Returns a font id, or -1 when no family has the character. Misses are cached too, so an
    // undrawable character does not go through every family each time it turns up.
    int lookup(char32_t cp, bool bold)
    {
        std::lock_guard lock(mutex);
        const Role preferred = roleOf(cp, language);
        // Bit 0 is bold, bits 1 to 3 the role and the rest the code point, so 'A' in bold Latin is
        // 0x411. Three bits hold roles 0 to 7; more roles than that would need a wider shift.
        const quint64 key = (quint64(cp) << 4) | (quint64(preferred) << 1) | (bold ? 1 : 0);
        if (auto it = lookups.find(key); it != lookups.end())
            return it->second;
        int found = -1;
        // The preferred role's families first, then every family in order.
        for (int pass = 0; pass < 2 && found < 0; ++pass) {
            for (const Family &fam : families) {
                // The first pass takes just the preferred role and the second just the others, so
                // no family is tried twice for one character.
                if ((pass == 0) != (fam.role == preferred))
                    continue;
                const bool synthetic = bold && fam.bold.isEmpty();
                const int f = faceFor(bold && !synthetic ? fam.bold : fam.regular, fam.index);
                if (f < 0 || !faces[size_t(f)]->has(cp))
                    continue;
                // Face 3 gives id 8, or 9 when its regular must be stroked to look bold. face()
                // and fontFile() undo this sum, so the three must change together.
                found = 2 + 2 * f + (synthetic ? 1 : 0);
                break;
            }
        }
        lookups.emplace(key, found);
        return found;
    }

    // Takes a font id, not a face index: ids 8 and 9 both give face 3, and the standard ids give
    // null. The pointer may be used after the lock is released, because the face stays in place.
    const Face *face(int fontId)
    {
        std::lock_guard lock(mutex);
        const int f = (fontId - 2) / 2;
        return fontId >= 2 && size_t(f) < faces.size() ? faces[size_t(f)].get() : nullptr;
    }

    // Takes the plain face index, the number fontFile() puts first in its result.
    const Face *faceAt(int face)
    {
        std::lock_guard lock(mutex);
        return face >= 0 && size_t(face) < faces.size() ? faces[size_t(face)].get() : nullptr;
    }
};

Registry &registry()
{
    static Registry r;
    return r;
}

// ---- Shaping -------------------------------------------------------------------------------------------

// Left out of the text altogether.
bool control(char32_t c)
{
    // Newline and tab are below 0x20 as well, so shapeText() has to deal with them before it asks
    // this.
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xAD || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF;
}

// Invisible: shaped along (joiners, bidi marks) but never drawn on their own.
bool ignorable(char32_t c)
{
    // These stay in the paragraph text, where bidi and shaping take them into account, and
    // spanText() leaves them out of the readable text.
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F)
        || c == 0xFEFF || (c >= 0xFE00 && c <= 0xFE0F) || c == 0x034F || (c >= 0xE0100 && c <= 0xE01EF);
}

// Belongs to the character before it.
bool extends(char32_t c)
{
    if (ignorable(c))
        return true;
    // An 'e' followed by U+0301 is thus one grapheme and gets one face for both characters.
    const QChar::Category cat = QChar::category(c);
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing;
}

// A line may break on either side of such a character without a space. Hangul syllables are in the
// ranges, so Korean can also break between syllables.
bool ideographic(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF)
        || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

bool breakingSpace(char32_t c)
{
    if (c == 0x20 || c == 0x3000)
        return true;
    // Unicode files these no-break spaces under Separator_Space too, so they must be excluded
    // before the category is tested.
    if (c == 0xA0 || c == 0x202F || c == 0x2007)
        return false;
    return QChar::category(c) == QChar::Separator_Space;
}

// Kept in em so that one shaping serves every font size; makeLine() multiplies by the size.
struct GlyphPos {
    unsigned gid = 0;
    float advance = 0, xOffset = 0, yOffset = 0;   // em
};

// The smallest unit of a line: one character of a standard face, or one HarfBuzz cluster.
struct Cluster {
    int font = kHelvetica;
    // Both start positions count from the item while the cluster is in a ShapedItem. shapeItem()
    // shifts them to the paragraph, and join() shifts them again.
    int textStart = 0, textLength = 0;     // logical characters it stands for
    int glyphStart = 0, glyphCount = 0;    // embedded faces: its glyphs, in visual order
    unsigned char code = 0;                // standard faces: the WinAnsi code drawn
    bool mirrored = false;                 // standard faces: drawn as its mirror image
    float advance = 0;                     // em
    unsigned char level = 0;               // bidi embedding level
    bool space = false;                    // a break opportunity that is dropped at line ends
    bool breakBefore = false;              // a line may break before it (ideographs)
};

// Clusters are in logical order; makeLine() puts them in visual order for each line. They refer to
// text and glyphs by index, so merging paragraphs means shifting those indexes. When bidi is
// false, reordering is skipped.
struct Paragraph {
    std::u32string text;
    std::vector<Cluster> clusters;
    std::vector<GlyphPos> glyphs;
    bool bidi = false;
    bool rightToLeft = false;
};

// Leaves the text range and the level for the caller to set. Code 0x20 alone counts as a space, so
// a no-break space, code 0xA0, holds its neighbours together.
Cluster stdCluster(unsigned char code, bool bold)
{
    Cluster c;
    c.font = bold ? kHelveticaBold : kHelvetica;
    c.code = code;
    c.advance = float(stdAdvance(c.font, code));
    c.space = code == 0x20;
    return c;
}

// A visible mark for what no face can draw.
void appendReplacement(Paragraph &p, int textStart, int textLength, unsigned char level, bool bold)
{
    // Tries U+FFFD in the installed faces and settles for a Helvetica question mark. Either way a
    // single cluster stands for the whole text range, so the characters stay tied to the mark
    // drawn for them.
    const int font = registry().lookup(0xFFFD, bold);
    if (const Face *face = font >= 0 ? registry().face(font) : nullptr) {
        hb_codepoint_t gid = 0;
        hb_font_get_nominal_glyph(face->font, 0xFFFD, &gid);
        Cluster c;
        c.font = font;
        c.glyphStart = int(p.glyphs.size());
        c.glyphCount = 1;
        c.advance = float(hb_font_get_glyph_h_advance(face->font, gid) / double(face->upem));
        p.glyphs.push_back({gid, c.advance, 0, 0});
        c.textStart = textStart;
        c.textLength = textLength;
        c.level = level;
        p.clusters.push_back(c);
        return;
    }
    Cluster c = stdCluster('?', bold);
    c.textStart = textStart;
    c.textLength = textLength;
    c.level = level;
    p.clusters.push_back(c);
}

// One item as HarfBuzz shaped it: clusters in logical order (text and glyph positions from the item's
// start), their glyphs in visual order.
struct ShapedItem {
    std::vector<Cluster> clusters;
    std::vector<GlyphPos> glyphs;
};

// Documents repeat their words (labels, units, names): each item is shaped once per face, direction,
// language and neighbouring characters.
struct ShapeCache {
    std::mutex mutex;
    // Shared pointers let a caller go on using an item after the cache has been emptied by another
    // thread.
    std::unordered_map<std::u32string, std::shared_ptr<const ShapedItem>> items;
};

ShapeCache &shapeCache()
{
    static ShapeCache cache;
    return cache;
}

// The context is the item with at most one neighbour on each side, and offset and length mark the
// item in it. HarfBuzz looks at the neighbours to choose joining forms but returns no glyphs for
// them. Cluster values come back as positions in the context, so offset is subtracted before they
// are stored.
std::shared_ptr<const ShapedItem> shapeFresh(const Face &face, int font, const std::u32string &context, int offset,
                                             int length, bool rtl, const QByteArray &language)
{
    // One buffer per thread, reused.
    thread_local const std::unique_ptr<hb_buffer_t, decltype(&hb_buffer_destroy)> buffer(hb_buffer_create(),
                                                                                         &hb_buffer_destroy);
    hb_buffer_t *buf = buffer.get();
    // Clearing also forgets the last item's direction, script and language, which is why all three
    // are set again below.
    hb_buffer_clear_contents(buf);
    hb_buffer_add_utf32(buf, reinterpret_cast<const uint32_t *>(context.data()), int(context.size()),
                        unsigned(offset), length);
    hb_buffer_set_direction(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_script_t script = HB_SCRIPT_COMMON;
    // The first character with a script of its own decides for the item: an opening bracket before
    // Arabic letters is shaped as Arabic. An item without such a character keeps the common
    // script.
    for (int i = offset; i < offset + length && (script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED); ++i)
        script = hb_unicode_script(hb_unicode_funcs_get_default(), context[size_t(i)]);
    hb_buffer_set_script(buf, script);
    hb_buffer_set_language(buf, hb_language_from_string(language.constData(), int(language.size())));
    // Joiners do their work during shaping and then leave no glyph. The other two flags tell
    // HarfBuzz that no text precedes or follows the item.
    hb_buffer_set_flags(buf, hb_buffer_flags_t(HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES
                                               | (offset == 0 ? HB_BUFFER_FLAG_BOT : 0)
                                               | (offset + length == int(context.size()) ? HB_BUFFER_FLAG_EOT : 0)));
    hb_shape(face.font, buf, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(buf, &n);

    auto item = std::make_shared<ShapedItem>();
    std::vector<unsigned> starts;
    starts.reserve(n);
    for (unsigned i = 0; i < n; ++i)
        starts.push_back(info[i].cluster);
    // In right-to-left items the glyphs come in visual order with falling cluster values, so
    // sorting restores logical order. With offset 1 and length 4, the values 4 3 1 1 give starts
    // 1, 3, 4 and clusters at 0, 2, 3 of lengths 2, 1, 1. Each cluster's text runs up to the next
    // start, so a ligature covers all the characters it replaced.
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    const double em = face.upem;
    item->glyphs.reserve(n);
    item->clusters.reserve(starts.size());
    for (size_t k = 0; k < starts.size(); ++k) {
        const unsigned cs = starts[k];
        const unsigned ce = k + 1 < starts.size() ? starts[k + 1] : unsigned(offset + length);
        Cluster c;
        c.font = font;
        c.textStart = int(cs) - offset;
        c.textLength = int(ce - cs);
        c.glyphStart = int(item->glyphs.size());
        double advance = 0;
        // Taking a cluster's glyphs in buffer order keeps them in visual order, so makeLine() can
        // place them left to right in either direction.
        for (unsigned i = 0; i < n; ++i) {
            if (info[i].cluster != cs)
                continue;
            GlyphPos g;
            g.gid = info[i].codepoint;
            g.advance = float(pos[i].x_advance / em);
            g.xOffset = float(pos[i].x_offset / em);
            g.yOffset = float(pos[i].y_offset / em);
            advance += g.advance;
            item->glyphs.push_back(g);
        }
        c.glyphCount = int(item->glyphs.size()) - c.glyphStart;
        c.advance = float(advance);
        item->clusters.push_back(c);
    }
    return item;
}

// Appends the characters [start, end) to the paragraph's clusters. They must share one font and
// one level, because the direction is taken from the first character.
void shapeItem(Paragraph &p, int font, int start, int end, const std::vector<FriBidiLevel> &levels,
               const QByteArray &language)
{
    const Face *face = registry().face(font);
    if (!face) {
        appendReplacement(p, start, end - start, levels[size_t(start)], false);
        return;
    }
    // Odd embedding levels read right to left, even ones left to right.
    const bool rtl = levels[size_t(start)] & 1;
    // The item with the characters on either side, which decide how its ends join.
    const char32_t before = start > 0 ? p.text[size_t(start - 1)] : 0;
    // 0 means the edge of the paragraph. No real character can be mistaken for it, as shapeText()
    // drops control characters.
    const char32_t after = end < int(p.text.size()) ? p.text[size_t(end)] : 0;
    // The language is missing from the key because setLanguage() empties this cache. The four
    // leading values have fixed places, so they cannot be confused with the text that follows.
    std::u32string key{char32_t(font), char32_t(rtl), before, after};
    key.append(p.text, size_t(start), size_t(end - start));

    std::shared_ptr<const ShapedItem> item;
    ShapeCache &cache = shapeCache();
    {
        std::lock_guard lock(cache.mutex);
        if (auto it = cache.items.find(key); it != cache.items.end())
            item = it->second;
    }
    if (!item) {
        std::u32string context;
        if (before)
            context.push_back(before);
        context.append(p.text, size_t(start), size_t(end - start));
        if (after)
            context.push_back(after);
        // Shaping runs without the lock. Two threads may shape the same item at once; emplace
        // keeps the first result, and each thread uses its own equal one.
        item = shapeFresh(*face, font, context, before ? 1 : 0, end - start, rtl, language);
        std::lock_guard lock(cache.mutex);
        // Bounds the memory by starting afresh; the items come back as they are needed.
        if (cache.items.size() > 20000)
            cache.items.clear();
        cache.items.emplace(std::move(key), item);
    }

    const int glyphOffset = int(p.glyphs.size());
    p.glyphs.insert(p.glyphs.end(), item->glyphs.begin(), item->glyphs.end());
    for (Cluster c : item->clusters) {
        // Moves the item's positions into the paragraph: with 5 glyphs already there, a cluster
        // whose glyphs began at 2 now begins at 7.
        c.textStart += start;
        c.glyphStart += glyphOffset;
        c.level = levels[size_t(c.textStart)];
        const char32_t first = p.text[size_t(c.textStart)];
        const char32_t previous = c.textStart > 0 ? p.text[size_t(c.textStart - 1)] : 0;
        // Either neighbour being ideographic is enough, so a Han character between two Latin
        // letters allows a break on both sides. The first cluster of a paragraph has nothing to
        // break from.
        c.breakBefore = !p.clusters.empty() && (ideographic(first) || ideographic(previous));
        p.clusters.push_back(c);
    }
}

// Works in two stages: an embedding level for each character, then a walk over the graphemes that
// emits standard-face clusters directly and gathers the rest into runs for shapeItem(). The flag
// is the document's direction, which decides for a paragraph that has no strong letter.
Paragraph shapeParagraph(std::u32string text, bool bold, const QByteArray &language, bool rightToLeft)
{
    Paragraph para;
    para.text = std::move(text);
    const int n = int(para.text.size());
    std::vector<FriBidiLevel> levels(size_t(n), 0);
    bool letters = false;
    for (char32_t c : para.text) {
        const FriBidiCharType t = fribidi_get_bidi_type(c);
        // Pure left-to-right text keeps level 0 throughout and skips FriBidi. Explicit marks and
        // isolates count as well, since they can raise levels without a right-to-left letter being
        // present.
        if (FRIBIDI_IS_RTL(t) || FRIBIDI_IS_EXPLICIT(t) || FRIBIDI_IS_ISOLATE(t)) {
            para.bidi = true;
            break;
        }
        letters = letters || FRIBIDI_IS_LETTER(t);
    }
    // Without a letter to say otherwise, a paragraph of a right-to-left document reads from the right.
    if (rightToLeft && !letters)
        para.bidi = true;
    if (para.bidi && n > 0) {
        std::vector<FriBidiCharType> types(static_cast<size_t>(n));
        std::vector<FriBidiBracketType> brackets(static_cast<size_t>(n));
        // The cast below reads the char32_t storage as FriBidiChar, so the two must be the same
        // size.
        static_assert(sizeof(FriBidiChar) == sizeof(char32_t));
        const auto *str = reinterpret_cast<const FriBidiChar *>(para.text.data());
        fribidi_get_bidi_types(str, n, types.data());
        fribidi_get_bracket_types(str, n, types.data(), brackets.data());
        // Both values are weak: the first strong letter sets the paragraph's direction, and they
        // decide when there is none. "123" thus reads from the right in a right-to-left document
        // and from the left otherwise.
        FriBidiParType base = rightToLeft ? FRIBIDI_PAR_WRTL : FRIBIDI_PAR_ON;
        // FriBidi returns 0 on failure. The paragraph is then laid out left to right with clean
        // levels rather than half-filled ones.
        if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, levels.data()) == 0) {
            std::fill(levels.begin(), levels.end(), 0);
            para.bidi = false;
        } else {
            para.rightToLeft = FRIBIDI_IS_RTL(base);
        }
    }

    // Graphemes (a character with its marks and joiners), each given a face; runs of one face and one
    // level are shaped together.
    int itemFont = -1, itemStart = 0;
    // Shapes the pending run up to the given position and closes it. It has to run before a
    // cluster is appended directly, or the clusters would no longer be in logical order.
    auto flush = [&](int upTo) {
        if (itemFont >= 0 && upTo > itemStart)
            shapeItem(para, itemFont, itemStart, upTo, levels, language);
        itemFont = -1;
    };
    int i = 0;
    while (i < n) {
        int j = i + 1;
        while (j < n && extends(para.text[size_t(j)]))
            ++j;
        const char32_t base = para.text[size_t(i)];
        const unsigned char level = levels[size_t(i)];
        // A standard face draws it when WinAnsi has every visible character.
        bool standard = true;
        unsigned char code = 0;
        bool mirrored = false;
        for (int k = i; k < j && standard; ++k) {
            char32_t c = para.text[size_t(k)];
            if (ignorable(c))
                continue;
            // A second visible character rules out the standard face: 'e' with U+0301 needs an
            // embedded face, while the single character U+00E9 does not.
            if (code) {
                standard = false;   // a mark that WinAnsi has alone cannot join its base
                break;
            }
            // Other breaking spaces, such as the em space U+2003 or the ideographic U+3000, are
            // drawn as a plain space and take its width.
            if (breakingSpace(c))
                c = 0x20;
            // HarfBuzz mirrors brackets by itself in right-to-left runs, but standard-face text
            // does not pass through it. At an odd level '(' is therefore drawn as ')', and the
            // flag lets makeLine() record the character really meant.
            if (level & 1) {
                FriBidiChar m = 0;
                if (fribidi_get_mirror_char(c, &m) && winAnsi(m)) {
                    c = m;
                    mirrored = true;
                }
            }
            code = winAnsi(c);
            standard = code != 0;
        }
        if (ignorable(base) && j == i + 1) {
            // A lone invisible character: shaped with the run around it, never a cluster of its own.
            i = j;
            continue;
        }
        // The code is still 0 for a group made of invisible characters alone, which goes on to the
        // face lookup below.
        if (standard && code) {
            flush(i);
            Cluster c = stdCluster(code, bold);
            c.textStart = i;
            c.textLength = j - i;
            c.mirrored = mirrored;
            c.level = level;
            const char32_t before = i > 0 ? para.text[size_t(i - 1)] : 0;
            // Spaces get no break mark, because wrapParagraph() already treats them as break
            // opportunities.
            c.breakBefore = !para.clusters.empty() && !c.space && (ideographic(base) || ideographic(before));
            para.clusters.push_back(c);
            i = j;
            continue;
        }
        char32_t key = base;
        // The face is chosen by the first visible character outside WinAnsi. For 'e' with U+0301
        // that is the mark, the rarer of the two; without such a character the base decides.
        for (int k = i; k < j; ++k)
            if (!winAnsi(para.text[size_t(k)]) && !ignorable(para.text[size_t(k)])) {
                key = para.text[size_t(k)];
                break;
            }
        const int font = registry().lookup(key, bold);
        if (font < 0) {
            flush(i);
            appendReplacement(para, i, j - i, level, bold);
            i = j;
            continue;
        }
        // After a flush no font is pending, so the first test opens a new run. The level test
        // splits an open run where the direction changes, as shapeItem() requires.
        if (font != itemFont || level != levels[size_t(itemStart)]) {
            flush(i);
            itemFont = font;
            itemStart = i;
        }
        i = j;
    }
    flush(n);
    return para;
}

// ---- Lines ---------------------------------------------------------------------------------------------

void stdLineBox(Line &line, double size)
{
    // Taking the maximum makes the order of faces on a line irrelevant. At size 10 the box reaches
    // 9.3 above the baseline and 2.7 below it.
    line.ascent = std::max(line.ascent, kStdAscent * size);
    line.descent = std::max(line.descent, kStdDescent * size);
}

// The text a cluster reads as, in the order its glyphs stand on the line: right-to-left clusters of
// several characters (a lam-alef, a letter with its vowel marks) read from the left like every glyph.
QString spanText(const Paragraph &p, const Cluster &c)
{
    std::u32string t;
    for (int k = c.textStart; k < c.textStart + c.textLength; ++k)
        if (!ignorable(p.text[size_t(k)]))
            t.push_back(p.text[size_t(k)]);
    if (c.level & 1)
        std::reverse(t.begin(), t.end());
    return QString::fromStdU32String(t);
}

// Builds one drawn line from clusters [a, b) of a paragraph.
Line makeLine(const Paragraph &p, int a, int b, double size, double extraPerSpace)
{
    Line line;
    line.rightToLeft = p.rightToLeft;
    stdLineBox(line, size);
    // Holds cluster indexes, in logical order at first and from left to right after the reversals
    // below.
    std::vector<int> order;
    order.reserve(size_t(std::max(0, b - a)));
    for (int i = a; i < b; ++i)
        order.push_back(i);
    if (p.bidi && !order.empty()) {
        // Reverse runs from the highest level down to the lowest odd one.
        unsigned char maxLevel = 0, minOdd = 255;
        for (int i : order) {
            const unsigned char l = p.clusters[size_t(i)].level;
            maxLevel = std::max(maxLevel, l);
            if (l & 1)
                minOdd = std::min(minOdd, l);
        }
        // Levels 0 1 1 2 2 at indexes 0 to 4 show the effect: level 2 gives 0 1 2 4 3, then level
        // 1 gives 0 3 4 2 1, so a number inside right-to-left text keeps its digits in order. With
        // no odd level the minimum stays 255 and nothing is reversed.
        for (int lvl = maxLevel; lvl >= int(minOdd) && lvl > 0; --lvl) {
            size_t i = 0;
            while (i < order.size()) {
                if (p.clusters[size_t(order[i])].level < lvl) {
                    ++i;
                    continue;
                }
                size_t j = i;
                while (j < order.size() && p.clusters[size_t(order[j])].level >= lvl)
                    ++j;
                std::reverse(order.begin() + long(i), order.begin() + long(j));
                i = j;
            }
        }
    }
    double x = 0;
    // Points into line.runs, whose elements may move on push_back, so it is taken anew after each
    // one.
    Run *run = nullptr;
    int lastFace = -1;
    for (int i : order) {
        const Cluster &c = p.clusters[size_t(i)];
        // At size 10, a space of 0.278 em with an extra of 1.5 moves the pen by 4.28.
        const double adv = c.advance * size + (c.space ? extraPerSpace : 0);
        if (c.space && extraPerSpace > 0) {
            run = nullptr;   // a stretched space is a gap between runs
            x += adv;
            continue;
        }
        if (!run || run->font != c.font) {
            line.runs.push_back({c.font, {}, {}, {}, x, 0});
            run = &line.runs.back();
            // An embedded face may be taller than the standard box, so the line grows to fit it.
            // Remembering the last face saves asking the registry again for consecutive runs of
            // the same one.
            if (!isStandardFont(c.font) && c.font != lastFace) {
                const FontFile f = fontFile(c.font);
                line.ascent = std::max(line.ascent, f.ascent * size);
                line.descent = std::max(line.descent, f.descent * size);
                lastFace = c.font;
            }
        }
        if (isStandardFont(c.font)) {
            // The drawn byte is the mirror image, so a span of one byte carries the original
            // character. Other bytes need no span here.
            if (c.mirrored)
                run->spans.push_back({int(run->bytes.size()), 1, spanText(p, c), false});
            run->bytes.append(char(c.code));
        } else {
            TextSpan span{int(run->glyphs.size()), c.glyphCount, spanText(p, c), c.glyphCount == 1};
            // Glyph positions count from the start of the run, not of the line. Offsets shift a
            // single glyph, as for a vowel mark, and leave the pen where it was.
            double pen = x - run->x;
            for (int g = c.glyphStart; g < c.glyphStart + c.glyphCount; ++g) {
                const GlyphPos &gp = p.glyphs[size_t(g)];
                run->glyphs.push_back({gp.gid, pen + gp.xOffset * size, gp.yOffset * size});
                pen += gp.advance * size;
            }
            if (span.count > 0)
                run->spans.push_back(std::move(span));
        }
        run->width += adv;
        x += adv;
    }
    line.width = x;
    return line;
}

// Natural width, without the extra space of justified lines; an empty range gives 0.
double span(const Paragraph &p, int a, int b, double size)
{
    double w = 0;
    for (int i = a; i < b; ++i)
        w += p.clusters[size_t(i)].advance * size;
    return w;
}

void addLine(Lines &out, Line line)
{
    out.width = std::max(out.width, line.width);
    out.height += line.ascent + line.descent;
    out.lines.push_back(std::move(line));
}

// Greedy wrapping: each line takes words while they fit, drops the spaces at both ends and hands
// the rest to the next line. Every turn of the outer loop that adds a line consumes at least one
// cluster, so it ends even when maxWidth is 0.
void wrapParagraph(const Paragraph &p, double size, double maxWidth, bool justify, Lines &out)
{
    const auto &cl = p.clusters;
    const int n = int(cl.size());
    int i = 0;
    // An empty paragraph still yields a line with the standard box, so a blank line in the text
    // keeps its height.
    if (n == 0) {
        addLine(out, makeLine(p, 0, 0, size, 0));
        return;
    }
    while (i < n) {
        while (i < n && cl[size_t(i)].space)
            ++i;   // a wrapped line starts at its first word
        if (i >= n)
            break;
        const int start = i;
        int end = i;          // end of the content that fits so far
        double width = 0;     // width of [start, end)
        int j = i;
        while (j < n) {
            // Next word: up to a space or a break point.
            int k = j;
            while (k < n && cl[size_t(k)].space)
                ++k;
            int w = k;
            // The first cluster of a word is taken without a test, as it may carry a break mark
            // itself; the search for the next break starts after it.
            if (w < n)
                ++w;
            while (w < n && !cl[size_t(w)].space && !cl[size_t(w)].breakBefore)
                ++w;
            // The width includes the spaces before the word. The tiny tolerance absorbs rounding,
            // so text placed in exactly its measured width does not wrap.
            const double withWord = width + span(p, end, w, size);
            // With 70 used of 100, a space of 3 and a word of 40 make 113, so the word goes to the
            // next line, which skips the space.
            if (w > k && withWord > maxWidth + 1e-6 && end > start)
                break;
            if (w > k && withWord > maxWidth + 1e-6) {
                // A word wider than the line: as many clusters as fit, at least one.
                int c = k;
                double cw = span(p, end, k, size);
                // With clusters 6 wide and a limit of 20, three fit and the rest continues on the
                // next line. Accepting the first one unconditionally is what guarantees progress.
                while (c < w && (c == k || cw + cl[size_t(c)].advance * size <= maxWidth + 1e-6)) {
                    cw += cl[size_t(c)].advance * size;
                    ++c;
                }
                end = c;
                width = cw;
                j = c;
                break;
            }
            width = withWord;
            end = w;
            j = w;
            if (k == n)
                break;
        }
        int last = end;
        while (last > start && cl[size_t(last - 1)].space)
            --last;
        // Spaces left at the end do not make another line, so they are skipped before deciding.
        // The last line of a paragraph is not stretched.
        const bool lastLine = [&] {
            int r = end;
            while (r < n && cl[size_t(r)].space)
                ++r;
            return r >= n;
        }();
        double extra = 0;
        if (justify && !lastLine) {
            int spaces = 0;
            for (int s = start; s < last; ++s)
                spaces += cl[size_t(s)].space ? 1 : 0;
            const double lineWidth = span(p, start, last, size);
            if (spaces > 0 && maxWidth > lineWidth)
                extra = (maxWidth - lineWidth) / spaces;
        }
        addLine(out, makeLine(p, start, last, size, extra));
        // Continues from end, not last: the spaces in between were dropped from this line and must
        // not open the next.
        i = end;
    }
}

// Appends a paragraph's clusters to another, with a space between.
void join(Paragraph &into, const Paragraph &p, bool bold)
{
    if (!into.clusters.empty()) {
        Cluster blank = stdCluster(0x20, bold);
        blank.textStart = int(into.text.size());
        blank.textLength = 1;
        into.text.push_back(U' ');
        into.clusters.push_back(blank);
    }
    // Taken after the blank was added, because the blank also occupies a place in the text.
    const int textOffset = int(into.text.size()), glyphOffset = int(into.glyphs.size());
    into.text += p.text;
    into.glyphs.insert(into.glyphs.end(), p.glyphs.begin(), p.glyphs.end());
    for (Cluster c : p.clusters) {
        c.textStart += textOffset;
        c.glyphStart += glyphOffset;
        into.clusters.push_back(c);
    }
    into.bidi = into.bidi || p.bidi;
    // The counts agree when nothing stood before, so the base direction comes from the first
    // paragraph that has clusters.
    if (into.clusters.size() == p.clusters.size())
        into.rightToLeft = p.rightToLeft;
}

QByteArray languageTag()
{
    // Returns a copy made under the lock, so the caller's tag is unaffected by a later change of
    // language.
    std::lock_guard lock(registry().mutex);
    return registry().language.toLatin1();
}

bool rightToLeftDocument()
{
    std::lock_guard lock(registry().mutex);
    return registry().rightToLeft;
}

} // namespace

// The part of the work that does not depend on size or width. It is shared as const between
// callers, so its layout cache is mutable and has a mutex of its own. laidOut() keeps at most
// eight entries in it.
struct Shaped {
    std::vector<Paragraph> paragraphs;
    bool bold = false;

    // Its layouts by size, width and manner: a text repeated in a document is laid out once per width.
    struct LaidOut {
        double size = 0, maxWidth = 0;
        bool justify = false, singleLine = false;
        std::shared_ptr<const Lines> lines;
    };
    mutable std::mutex mutex;
    mutable std::vector<LaidOut> laidOut;
};

namespace {

// Texts shaped while a block still holds them: a document's repeated labels, units and descriptions are
// shaped once. Nothing is kept once the blocks are gone.
struct TextCache {
    struct Key {
        QString text;
        QByteArray language;
        bool bold = false;
        bool rightToLeft = false;
        bool operator==(const Key &) const = default;
    };
    struct Hash {
        size_t operator()(const Key &k) const
        {
            return qHashMulti(0, k.text, k.language, k.bold, k.rightToLeft);
        }
    };
    std::mutex mutex;
    // Weak pointers do not keep a text alive: an entry may have expired and must be locked before
    // use. shape() removes the dead ones once the map has grown to sweepAt.
    std::unordered_map<Key, std::weak_ptr<const Shaped>, Hash> texts;
    size_t sweepAt = 256;
};

TextCache &textCache()
{
    static TextCache cache;
    return cache;
}

} // namespace

// Returns 0 when WinAnsi lacks the character, which callers use as "no". Printable ASCII and 0xA0
// to 0xFF map to themselves; the rest go through the table, where U+20AC is entry 0, code 0x80,
// and U+2019 is entry 18, code 0x92. The range test before the search also keeps the table's zero
// entries from matching.
unsigned char winAnsi(char32_t cp)
{
    if ((cp >= 0x20 && cp < 0x7F) || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<unsigned char>(cp);
    // The codes 0x80..0x9F stand for characters between U+0152 and U+2122 only.
    if (cp < 0x0152 || cp > 0x2122 || (cp > 0x02DC && cp < 0x2013))
        return 0;
    for (size_t i = 0; i < kWinAnsiHigh.size(); ++i)
        if (kWinAnsiHigh[i] == cp)
            return static_cast<unsigned char>(0x80 + i);
    return 0;
}

bool isStandardFont(int fontId)
{
    return fontId == kHelvetica || fontId == kHelveticaBold;
}

void setLanguage(const QString &code)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    // "ar_EG" becomes "ar", and an empty code counts as "en".
    const QString lang = code.isEmpty() ? QStringLiteral("en") : code.section(u'_', 0, 0).toLower();
    if (lang == r.language)
        return;
    r.language = lang;
    r.lookups.clear();   // the Han face depends on it
    // Taken while the registry is locked. Code that holds the shape cache's lock must therefore
    // not ask the registry for anything, or two threads could block each other.
    std::lock_guard shapes(shapeCache().mutex);
    shapeCache().items.clear();   // so do the shaping rules
}

// No cache needs emptying: the direction is part of the text cache's key, and shaped items are
// keyed by their own direction.
void setRightToLeft(bool rightToLeft)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    r.rightToLeft = rightToLeft;
}

// Splits a font id back into its parts: 9 gives face 3 with synthetic bold. Standard ids give a
// default FontFile.
FontFile fontFile(int fontId)
{
    const Face *face = registry().face(fontId);
    if (!face)
        return {};
    return {(fontId - 2) / 2, (fontId - 2) % 2 == 1, face->ascent, face->descent};
}

FaceInfo faceInfo(int face)
{
    const Face *f = registry().faceAt(face);
    return f ? f->info : FaceInfo{};
}

// The reference stays valid because faces are not removed from the registry; an unknown index
// gives a shared empty list.
const std::vector<int> &glyphWidths(int face)
{
    static const std::vector<int> none;
    const Face *f = registry().faceAt(face);
    return f ? f->widths : none;
}

// Returns the font file cut down to the given glyphs, or an empty array when the face is unknown
// or HarfBuzz fails.
QByteArray subsetFace(int face, const std::vector<unsigned> &gids)
{
    const Face *f = registry().faceAt(face);
    if (!f)
        return {};
    hb_subset_input_t *input = hb_subset_input_create_or_fail();
    if (!input)
        return {};
    // This set and the one for dropped tables belong to the input and go with it, so neither is
    // destroyed here.
    hb_set_t *glyphs = hb_subset_input_glyph_set(input);
    for (unsigned g : gids)
        hb_set_add(glyphs, g);
    // Glyph ids stay as shaped (the content refers to them); composite glyphs bring their parts along.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
    // Tables a PDF viewer never reads.
    hb_set_t *drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (hb_tag_t t : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                       HB_TAG('D', 'S', 'I', 'G'), HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'),
                       HB_TAG('k', 'e', 'r', 'n'), HB_TAG('m', 'o', 'r', 'x'), HB_TAG('v', 'h', 'e', 'a'),
                       HB_TAG('v', 'm', 't', 'x'), HB_TAG('V', 'O', 'R', 'G'), HB_TAG('E', 'B', 'D', 'T'),
                       HB_TAG('E', 'B', 'L', 'C'), HB_TAG('E', 'B', 'S', 'C'), HB_TAG('g', 'a', 's', 'p')})
        hb_set_add(drop, t);
    hb_face_t *sub = hb_subset_or_fail(f->face, input);
    hb_subset_input_destroy(input);
    if (!sub)
        return {};
    hb_blob_t *blob = hb_face_reference_blob(sub);
    unsigned len = 0;
    const char *data = hb_blob_get_data(blob, &len);
    // Copies the bytes, which must happen before the blob that owns them is released.
    QByteArray out(data, qsizetype(len));
    hb_blob_destroy(blob);
    hb_face_destroy(sub);
    return out;
}

namespace {

// Cuts the text at line breaks, so n breaks give n + 1 paragraphs, empty ones included, and an
// empty string gives one empty paragraph.
std::shared_ptr<const Shaped> shapeText(const QString &text, bool bold, const QByteArray &language,
                                        bool rightToLeft)
{
    auto shaped = std::make_shared<Shaped>();
    shaped->bold = bold;
    std::u32string cps;
    const QList<uint> all = text.toUcs4();
    for (qsizetype i = 0; i < all.size(); ++i) {
        char32_t c = all[i];
        // A CR before LF is skipped so that the pair makes one break; a lone CR counts as a break
        // itself.
        if (c == U'\r') {
            if (i + 1 < all.size() && all[i + 1] == U'\n')
                continue;
            c = U'\n';
        }
        if (c == U'\n' || c == 0x2028 || c == 0x2029) {
            shaped->paragraphs.push_back(shapeParagraph(std::move(cps), bold, language, rightToLeft));
            cps.clear();
            continue;
        }
        if (c == U'\t')
            c = U' ';
        if (control(c))
            continue;
        cps.push_back(c);
    }
    shaped->paragraphs.push_back(shapeParagraph(std::move(cps), bold, language, rightToLeft));
    return shaped;
}

} // namespace

// Returns the shaped text that some caller still holds, if there is one, and shapes it otherwise.
// The lock is not held during shaping, so two threads may both do the work; the later result then
// replaces the earlier in the cache, and both remain usable.
std::shared_ptr<const Shaped> shape(const QString &text, bool bold)
{
    TextCache::Key key{text, languageTag(), bold, rightToLeftDocument()};
    TextCache &cache = textCache();
    {
        std::lock_guard lock(cache.mutex);
        if (auto it = cache.texts.find(key); it != cache.texts.end())
            if (auto kept = it->second.lock())
                return kept;
    }
    auto shaped = shapeText(text, bold, key.language, key.rightToLeft);
    std::lock_guard lock(cache.mutex);
    // Sweeping at a threshold that follows the number of live texts keeps the cost rare: 200
    // survivors put the next sweep at 400 entries, 50 put it at 256.
    if (cache.texts.size() >= cache.sweepAt) {
        std::erase_if(cache.texts, [](const auto &entry) { return entry.second.expired(); });
        cache.sweepAt = std::max<size_t>(256, cache.texts.size() * 2);
    }
    // Has to replace, not merely insert, since an expired entry may still sit under the same key.
    cache.texts.insert_or_assign(std::move(key), shaped);
    return shaped;
}

std::shared_ptr<const Lines> laidOut(const Shaped &shaped, double size, double maxWidth, bool justify,
                                     bool singleLine)
{
    // Clamped before the comparison, so all negative widths share the entry for 0.
    maxWidth = std::max(0.0, maxWidth);
    std::lock_guard lock(shaped.mutex);
    // Exact comparison is enough: repeated requests bring identical numbers, and a near miss
    // merely costs another layout.
    for (const Shaped::LaidOut &l : shaped.laidOut)
        if (l.size == size && l.maxWidth == maxWidth && l.justify == justify && l.singleLine == singleLine)
            return l.lines;
    // Runs with the text's mutex held, so a second thread wanting the same layout waits and reuses
    // it. layout() must not lock this mutex.
    auto lines = std::make_shared<const Lines>(layout(shaped, size, maxWidth, justify, singleLine));
    if (shaped.laidOut.size() >= 8)
        shaped.laidOut.erase(shaped.laidOut.begin());
    // The oldest entry made room above. Lines already handed out live on through their shared
    // pointers.
    shaped.laidOut.push_back({size, maxWidth, justify, singleLine, lines});
    return lines;
}

Lines layout(const Shaped &shaped, double size, double maxWidth, bool justify, bool singleLine)
{
    Lines out;
    maxWidth = std::max(0.0, maxWidth);
    if (!singleLine) {
        for (const Paragraph &p : shaped.paragraphs)
            wrapParagraph(p, size, maxWidth, justify, out);
        return out;
    }
    // One line: paragraphs joined by spaces, an ellipsis where it is cut.
    Paragraph joined;
    for (const Paragraph &p : shaped.paragraphs)
        join(joined, p, shaped.bold);
    const int n = int(joined.clusters.size());
    // Text that fits is drawn whole, without an ellipsis; a single line is not justified.
    if (span(joined, 0, n, size) <= maxWidth + 1e-6) {
        addLine(out, makeLine(joined, 0, n, size, 0));
        return out;
    }
    // The ellipsis comes from the standard face, code 0x85, whatever face the text before it uses.
    Cluster ellipsis = stdCluster(winAnsi(0x2026), shaped.bold);
    // With a width of 100 and an ellipsis of 10, 90 is left, enough for 15 clusters of 6. When not
    // even the ellipsis fits, room is negative and the line comes out empty.
    const double room = maxWidth - ellipsis.advance * size;
    int end = 0;
    double w = 0;
    while (end < n && room >= 0 && w + joined.clusters[size_t(end)].advance * size <= room + 1e-6)
        w += joined.clusters[size_t(end++)].advance * size;
    // Trailing spaces go, so the ellipsis follows the last word directly.
    while (end > 0 && joined.clusters[size_t(end - 1)].space)
        --end;
    joined.clusters.resize(size_t(end));
    if (room >= 0) {
        // With the level of the last cluster kept, the ellipsis is reordered along with it and
        // lands at the reading end, which is on the left in right-to-left text.
        ellipsis.level = joined.clusters.empty() ? 0 : joined.clusters.back().level;
        ellipsis.textStart = int(joined.text.size());
        ellipsis.textLength = 1;
        // The character is added to the text as well, because spanText() reads a cluster's
        // characters from there.
        joined.text.push_back(0x2026);
        joined.clusters.push_back(ellipsis);
    }
    addLine(out, makeLine(joined, 0, int(joined.clusters.size()), size, 0));
    return out;
}

} // namespace pdf::textlayout
