/*
 * Turns text into positioned runs for a PDF in two steps. Shaping splits the text into paragraphs,
 * resolves direction and Arabic joining with FriBidi, and gives each visible character a font and
 * an advance in em. Layout then wraps those glyphs in logical order, scales them by the size and
 * reorders each finished line for drawing. Characters outside WinAnsi get their font from a
 * process-wide registry, which reads font files on first need, remembers its answers and is
 * guarded by a mutex.
 */
#include "controller/pdf_text.h"

#include <QChar>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fribidi.h>
#include <hpdf.h>

#include <algorithm>
#include <array>
#include <cstring>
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

// Because this handler returns, libharu failures come back as null handles or status codes, which
// the callers here test for.
void ignoreError(HPDF_STATUS, HPDF_STATUS, void *) {}

// Advance widths (1000 units) of the two standard faces, taken from libharu's own metrics.
struct StdWidths {
    // Indexed by standard font id, then WinAnsi code. Codes below 32, and a face libharu cannot
    // supply, keep width 0.
    std::array<std::array<int, 256>, 2> w{};
};

const StdWidths &stdWidths()
{
    static StdWidths widths;
    static std::once_flag once;
    std::call_once(once, [] {
        HPDF_Doc doc = HPDF_New(ignoreError, nullptr);
        if (!doc)
            return;
        // The order must match kHelvetica and kHelveticaBold, since makeGlyph uses the font id as
        // the index into the table.
        const char *names[2] = {"Helvetica", "Helvetica-Bold"};
        for (int f = 0; f < 2; ++f) {
            HPDF_Font font = HPDF_GetFont(doc, names[f], "WinAnsiEncoding");
            if (!font)
                continue;
            for (int c = 32; c < 256; ++c) {
                const HPDF_BYTE b = static_cast<HPDF_BYTE>(c);
                widths.w[f][c] = static_cast<int>(HPDF_Font_TextWidth(font, &b, 1).width);
            }
        }
        HPDF_Free(doc);
    });
    return widths;
}

// TrueType numbers are big-endian and may sit at odd addresses, so they are put together byte by
// byte.
quint16 be16(const uchar *p) { return quint16((p[0] << 8) | p[1]); }
quint32 be32(const uchar *p) { return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]; }

// What the layout needs of a TrueType face: which characters it has, their widths, its line box.
struct TrueTypeFace {
    // Stays false unless the whole read succeeds with at least one mapped character; widths and
    // line box count only when it is true.
    bool ok = false;
    // Doubles as the coverage table: a character without an entry is one the face cannot draw, and
    // lookup goes on to the next family.
    std::unordered_map<char32_t, qint16> widths;   // 1000 units, as libharu writes them
    double ascent = 0, descent = 0;
};

// Maps the file and copies out only numbers, because the mapping ends with the QFile. Each early
// return leaves ok false, so the registry passes over the face.
TrueTypeFace readFace(const QString &path, int index)
{
    TrueTypeFace face;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return face;
    const qint64 size = file.size();
    const uchar *data = file.map(0, size);
    if (!data || size < 12)
        return face;
    // Works in 64 bits so that an offset plus a length, both read from the file, cannot wrap round
    // and seem to fit.
    auto inRange = [&](quint64 off, quint64 len) { return off + len <= quint64(size); };
    quint32 base = 0;
    // A collection starts with a list of 32-bit offsets, one per face, from byte 12; index 1 is
    // read at byte 16. A plain file keeps base 0 and ignores the index.
    if (std::memcmp(data, "ttcf", 4) == 0) {
        const quint32 count = be32(data + 8);
        if (index < 0 || quint32(index) >= count || !inRange(12 + 4 * quint64(index), 4))
            return face;
        base = be32(data + 12 + 4 * index);
    }
    if (!inRange(base, 12))
        return face;
    const quint16 numTables = be16(data + base + 4);
    std::unordered_map<std::string, std::pair<quint32, quint32>> tables;
    for (int i = 0; i < numTables; ++i) {
        const quint64 rec = base + 12 + 16 * quint64(i);
        if (!inRange(rec, 16))
            return face;
        const std::string tag(reinterpret_cast<const char *>(data + rec), 4);
        const quint32 off = be32(data + rec + 8), len = be32(data + rec + 12);
        if (!inRange(off, len))
            return face;
        tables[tag] = {off, len};
    }
    for (const char *need : {"cmap", "hmtx", "hhea", "head", "glyf", "loca"})
        if (!tables.count(need))
            return face;   // CFF outlines or a broken file: libharu embeds TrueType outlines only
    const auto [headOff, headLen] = tables["head"];
    const auto [hheaOff, hheaLen] = tables["hhea"];
    const auto [hmtxOff, hmtxLen] = tables["hmtx"];
    const auto [cmapOff, cmapLen] = tables["cmap"];
    if (headLen < 54 || hheaLen < 36)
        return face;
    // Units per em, the divisor for all the measures below, hence the check for zero.
    const int upem = be16(data + headOff + 18);
    if (upem <= 0)
        return face;
    face.ascent = qint16(be16(data + hheaOff + 4)) / double(upem);
    // The file gives the descender as a negative number below the baseline, and the line box wants
    // it positive: -512 at 2048 units per em becomes 0.25.
    face.descent = -qint16(be16(data + hheaOff + 6)) / double(upem);
    const quint16 numMetrics = be16(data + hheaOff + 34);
    if (numMetrics == 0 || hmtxLen < 4u * numMetrics)
        return face;
    // Glyphs past the last full metric share its advance, as hmtx stores repeated trailing widths
    // only once. The division truncates: 1139 units at 2048 per em give 556.
    auto width = [&](quint32 gid) -> qint16 {
        const quint32 m = std::min<quint32>(gid, numMetrics - 1);
        return qint16(qint32(be16(data + hmtxOff + 4 * m)) * 1000 / upem);
    };

    // Pick the best Unicode subtable: full repertoire (format 12) before the BMP one (format 4).
    quint32 best = 0;
    int bestRank = 0;
    const quint16 numSub = be16(data + cmapOff + 2);
    for (int i = 0; i < numSub; ++i) {
        const quint64 rec = cmapOff + 4 + 8 * quint64(i);
        if (!inRange(rec, 8))
            return face;
        const quint16 platform = be16(data + rec), encoding = be16(data + rec + 2);
        const quint32 off = cmapOff + be32(data + rec + 4);
        if (!inRange(off, 4))
            continue;
        const quint16 format = be16(data + off);
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        if (!unicode)
            continue;
        // Other formats rank 0 and are passed over. Of two subtables with equal rank the first one
        // stays, since only a higher rank replaces it.
        const int rank = format == 12 ? 2 : format == 4 ? 1 : 0;
        if (rank > bestRank) {
            bestRank = rank;
            best = off;
        }
    }
    if (bestRank == 0)
        return face;
    if (bestRank == 2) {
        if (!inRange(best, 16))
            return face;
        const quint32 groups = be32(data + best + 12);
        if (!inRange(best + 16, quint64(groups) * 12))
            return face;
        for (quint32 g = 0; g < groups; ++g) {
            const uchar *p = data + best + 16 + 12 * g;
            const quint32 start = be32(p), end = std::min<quint32>(be32(p + 4), 0x10FFFF), gid = be32(p + 8);
            // Characters in a group map to consecutive glyphs: with start 0x4E00 and first glyph
            // 100, 0x4E02 is glyph 102. A group spanning 0x20000 characters or more is skipped,
            // which bounds the work a damaged file can cause.
            for (quint32 c = start; c <= end && end - start < 0x20000; ++c)
                if (gid + (c - start) != 0)
                    face.widths.emplace(char32_t(c), width(gid + (c - start)));
        }
    } else {
        if (!inRange(best, 14))
            return face;
        const quint16 segX2 = be16(data + best + 6);
        // Four parallel arrays with one 16-bit entry per segment; the extra 2 skips the padding
        // word after the end codes. The ranges array lies last, so checking that it fits covers
        // the other three.
        const quint32 ends = best + 14, starts = ends + segX2 + 2, deltas = starts + segX2, ranges = deltas + segX2;
        if (!inRange(ranges, segX2))
            return face;
        for (quint32 s = 0; s < segX2 / 2u; ++s) {
            const quint16 end = be16(data + ends + 2 * s), start = be16(data + starts + 2 * s);
            const quint16 delta = be16(data + deltas + 2 * s), rangeOff = be16(data + ranges + 2 * s);
            // 0xFFFF only closes the table and is no character. The counter is 32 bits wide, so it
            // can pass a segment end of 0xFFFF instead of wrapping to 0.
            for (quint32 c = start; c <= end && c != 0xFFFF; ++c) {
                quint32 gid;
                if (rangeOff == 0) {
                    // The sum is meant to wrap at 16 bits, which is how negative deltas work: 0x41
                    // with delta 0xFFE3 (-29) gives glyph 36.
                    gid = quint16(c + delta);
                } else {
                    // The range offset counts from the place of its own entry in the ranges array,
                    // so that entry's address is part of the sum.
                    const quint64 at = ranges + 2 * s + rangeOff + 2 * quint64(c - start);
                    if (!inRange(at, 2))
                        break;
                    gid = be16(data + at);
                    // Zero already means no glyph and must stay zero; adding the delta would turn
                    // it into a real one.
                    if (gid != 0)
                        gid = quint16(gid + delta);
                }
                if (gid != 0)
                    face.widths.emplace(char32_t(c), width(gid));
            }
        }
    }
    face.ok = !face.widths.empty();
    return face;
}

// libharu must accept the file for embedding (permissions, tables): checked once per file.
bool haruAccepts(const QString &path, int index)
{
    HPDF_Doc doc = HPDF_New(ignoreError, nullptr);
    if (!doc)
        return false;
    bool ok = false;
    if (HPDF_UseUTFEncodings(doc) == HPDF_OK) {
        const char *name = loadTrueType(doc, path, index);
        ok = name && HPDF_GetFont(doc, name, "UTF-8");
    }
    HPDF_Free(doc);
    return ok;
}

struct Family {
    QString regular, bold;
    int index = 0;
};

// Fonts are tried in the order of families, while entries holds the files actually looked at. A
// font id is an entry's index plus 2, so entries may only be appended: removing or reordering them
// would change ids already stored in glyphs.
struct Registry {
    std::mutex mutex;
    std::vector<Family> families;
    struct Entry {
        QString path;
        int index = 0;
        std::optional<TrueTypeFace> face;   // read on first use
        // Set when the face first covers a wanted character, so the costly trial load is spared
        // for fonts that are never picked.
        std::optional<bool> accepted;
    };
    std::vector<Entry> entries;
    std::unordered_map<quint64, int> lookups;   // (cp, bold) -> font id or -1

    // The order of the add calls is the order of preference when several fonts cover a character.
    // Families whose regular file is absent are left out, and one without a bold file uses its
    // regular file for both weights.
    Registry()
    {
        const QString noto = QStringLiteral("/usr/share/fonts/truetype/noto/");
        auto add = [this](const QString &regular, const QString &bold, int index = 0) {
            if (QFileInfo::exists(regular))
                families.push_back({regular, QFileInfo::exists(bold) ? bold : regular, index});
        };
        add(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"));
        add(noto + QStringLiteral("NotoSans-Regular.ttf"), noto + QStringLiteral("NotoSans-Bold.ttf"));
        add(QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc"), QString());
        const QStringList more = QDir(noto).entryList({QStringLiteral("NotoSans*-Regular.ttf")}, QDir::Files,
                                                      QDir::Name);
        for (const QString &f : more) {
            // The pattern matches this file too, and it is already in the list above.
            if (f == QLatin1String("NotoSans-Regular.ttf"))
                continue;
            QString bold = f;
            bold.replace(QLatin1String("-Regular."), QLatin1String("-Bold."));
            add(noto + f, noto + bold);
        }
    }

    // Takes no lock itself, so the caller must hold the mutex. Equal path and index give the same
    // entry, so a family with one file for both weights has one font id for both.
    int entryFor(const QString &path, int index)
    {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].path == path && entries[i].index == index)
                return int(i);
        entries.push_back({path, index, std::nullopt, std::nullopt});
        return int(entries.size() - 1);
    }

    int lookup(char32_t cp, bool bold)
    {
        // The weight takes the lowest bit: U+0041 gives 0x82 for regular and 0x83 for bold.
        const quint64 key = (quint64(cp) << 1) | (bold ? 1 : 0);
        std::lock_guard lock(mutex);
        if (auto it = lookups.find(key); it != lookups.end())
            return it->second;
        int found = -1;
        for (const Family &fam : families) {
            const int e = entryFor(bold ? fam.bold : fam.regular, fam.index);
            // This reference holds only until the next entryFor call, which may grow the vector
            // and move its elements.
            Entry &entry = entries[size_t(e)];
            if (!entry.face)
                entry.face = readFace(entry.path, entry.index);
            if (!entry.face->ok || !entry.face->widths.count(cp))
                continue;
            if (!entry.accepted)
                entry.accepted = haruAccepts(entry.path, entry.index);
            if (*entry.accepted) {
                // Ids 0 and 1 belong to the standard faces, so entry 0 becomes font 2.
                found = e + 2;
                break;
            }
        }
        // Failures are kept as -1 too, so a character that no font covers is searched for once per
        // weight.
        lookups.emplace(key, found);
        return found;
    }

    // Expects an id returned by lookup, whose face has therefore been read. The lock is needed
    // even for reading, as another thread may be growing entries.
    double width(int font, char32_t cp)
    {
        std::lock_guard lock(mutex);
        const auto &w = entries[size_t(font - 2)].face->widths;
        const auto it = w.find(cp);
        return it == w.end() ? 0 : it->second / 1000.0;
    }

    // Standard and unknown ids give an empty FontFile. It takes the mutex, which is not recursive,
    // so it must not be called from code that already holds it.
    FontFile file(int font)
    {
        std::lock_guard lock(mutex);
        if (font < 2 || size_t(font - 2) >= entries.size())
            return {};
        const Entry &e = entries[size_t(font - 2)];
        return {e.path, e.index, e.face ? e.face->ascent : 0, e.face ? e.face->descent : 0};
    }
};

// Built on first use and kept for the whole run, so fonts installed later are not noticed.
Registry &registry()
{
    static Registry r;
    return r;
}

// Characters that take no glyph: controls, soft hyphen, zero-width and direction marks, variation
// selectors, and values that are no valid code point. Tested only after FriBidi has run, because
// some of them steer direction and joining.
bool ignorable(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xAD || (c >= 0x200B && c <= 0x200F)
        || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF
        || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF;
}

// Scripts written without spaces, and Hangul, where a line may break beside any character.
bool ideographic(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF)
        || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

bool breakingSpace(char32_t c)
{
    if (c == 0x20 || c == 0x3000)
        return true;
    // These fixed spaces are in the Unicode space category as well, so they must be ruled out
    // before the general test.
    if (c == 0xA0 || c == 0x202F || c == 0x2007)
        return false;
    return QChar::category(c) == QChar::Separator_Space;
}

// Picks the font in steps: WinAnsi in Helvetica, then the registry, then U+FFFD from the registry,
// and at last a Helvetica question mark, which needs no font file. The advance is in em, so one
// shaped text serves any size.
Glyph makeGlyph(char32_t cp, bool bold)
{
    Glyph g;
    const int std = bold ? kHelveticaBold : kHelvetica;
    // Wide and narrow breaking spaces all become a plain space, with its width, so later code has
    // one value to test. U+00A0 keeps its code and so never counts as a space for wrapping or
    // justifying.
    if (breakingSpace(cp))
        cp = 0x20;
    if (const unsigned char code = winAnsi(cp)) {
        g.cp = cp;
        g.font = std;
        g.advance = stdWidths().w[size_t(std)][code] / 1000.0;
        return g;
    }
    int font = registry().lookup(cp, bold);
    if (font < 0) {
        // Nothing covers it: a visible replacement mark instead.
        cp = 0xFFFD;
        font = registry().lookup(cp, bold);
    }
    if (font < 0) {
        g.cp = U'?';
        g.font = std;
        g.advance = stdWidths().w[size_t(std)]['?'] / 1000.0;
        return g;
    }
    g.cp = cp;
    g.font = font;
    g.advance = registry().width(font, cp);
    return g;
}

// Takes the characters by value because FriBidi rewrites them in place. The rewriting keeps the
// count, so levels[i] still belongs to cps[i] when the glyphs are made.
Paragraph shapeParagraph(std::vector<char32_t> cps, bool bold)
{
    Paragraph para;
    const int n = int(cps.size());
    std::vector<FriBidiLevel> levels(size_t(n), 0);
    // Text with no right-to-left or direction-control characters skips FriBidi altogether and
    // keeps level 0 throughout.
    for (char32_t c : cps) {
        const FriBidiCharType t = fribidi_get_bidi_type(c);
        if (FRIBIDI_IS_RTL(t) || FRIBIDI_IS_EXPLICIT(t) || FRIBIDI_IS_ISOLATE(t)) {
            para.bidi = true;
            break;
        }
    }
    if (para.bidi && n > 0) {
        std::vector<FriBidiCharType> types(static_cast<size_t>(n));
        std::vector<FriBidiBracketType> brackets(static_cast<size_t>(n));
        std::vector<FriBidiArabicProp> joining(static_cast<size_t>(n));
        static_assert(sizeof(FriBidiChar) == sizeof(char32_t));
        auto *str = reinterpret_cast<FriBidiChar *>(cps.data());
        fribidi_get_bidi_types(str, n, types.data());
        fribidi_get_bracket_types(str, n, types.data(), brackets.data());
        // Leaves the paragraph direction to its first strong character.
        FriBidiParType base = FRIBIDI_PAR_ON;
        // A result of 0 means failure; the text is then set left to right in its logical order.
        if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, levels.data()) == 0) {
            std::fill(levels.begin(), levels.end(), 0);
            para.bidi = false;
        } else {
            fribidi_get_joining_types(str, n, joining.data());
            fribidi_join_arabic(types.data(), n, levels.data(), joining.data());
            // Joins Arabic letters and mirrors brackets in right-to-left runs
            // (the default flags hold the mirroring).
            fribidi_shape(FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC, levels.data(), n, joining.data(), str);
        }
    }
    bool prevIdeo = false;
    for (int i = 0; i < n; ++i) {
        const char32_t c = cps[size_t(i)];
        if (ignorable(c))
            continue;   // also the fill left behind by a ligature
        Glyph g = makeGlyph(c, bold);
        g.level = levels[size_t(i)];
        g.space = g.cp == 0x20;
        const bool ideo = ideographic(c);
        // Allows a break on both sides of an ideograph: in two Han characters followed by "cd",
        // the second Han character and the "c" may each start a line. Spaces are left out because
        // wrapping handles them itself.
        g.breakBefore = !para.glyphs.empty() && !g.space && (ideo || prevIdeo);
        prevIdeo = ideo;
        para.glyphs.push_back(g);
    }
    return para;
}

void stdLineBox(Line &line, double size)
{
    line.ascent = std::max(line.ascent, kStdAscent * size);
    line.descent = std::max(line.descent, kStdDescent * size);
}

void appendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

// Builds one drawn line from glyphs [a, b) of a paragraph.
Line makeLine(const Paragraph &p, int a, int b, double size, double extraPerSpace)
{
    Line line;
    stdLineBox(line, size);
    std::vector<int> order;
    for (int i = a; i < b; ++i)
        order.push_back(i);
    if (p.bidi && !order.empty()) {
        // Reverse runs from the highest level down to the lowest odd one.
        unsigned char maxLevel = 0, minOdd = 255;
        for (int i : order) {
            const unsigned char l = p.glyphs[size_t(i)].level;
            maxLevel = std::max(maxLevel, l);
            if (l & 1)
                minOdd = std::min(minOdd, l);
        }
        for (int lvl = maxLevel; lvl >= int(minOdd) && lvl > 0; --lvl) {
            size_t i = 0;
            while (i < order.size()) {
                if (p.glyphs[size_t(order[i])].level < lvl) {
                    ++i;
                    continue;
                }
                size_t j = i;
                while (j < order.size() && p.glyphs[size_t(order[j])].level >= lvl)
                    ++j;
                std::reverse(order.begin() + long(i), order.begin() + long(j));
                i = j;
            }
        }
    }
    double x = 0;
    Run *run = nullptr;
    for (int i : order) {
        const Glyph &g = p.glyphs[size_t(i)];
        const double adv = g.advance * size + (g.space ? extraPerSpace : 0);
        // Stretched spaces are not written to any run; the next run simply starts further on.
        if (g.space && extraPerSpace > 0) {
            run = nullptr;   // a stretched space is a gap between runs
            x += adv;
            continue;
        }
        if (!run || run->font != g.font) {
            line.runs.push_back({g.font, {}, x, 0});
            // Fetched again after each push_back, since the vector may have moved its runs.
            run = &line.runs.back();
            if (!isStandardFont(g.font)) {
                const FontFile f = fontFile(g.font);
                line.ascent = std::max(line.ascent, f.ascent * size);
                line.descent = std::max(line.descent, f.descent * size);
            }
        }
        // The encoding of bytes follows the font: one WinAnsi code per character for standard
        // faces, UTF-8 for embedded ones.
        if (isStandardFont(g.font))
            run->bytes.append(char(winAnsi(g.cp)));
        else
            appendUtf8(run->bytes, g.cp);
        run->width += adv;
        x += adv;
    }
    line.width = x;
    return line;
}

double span(const Paragraph &p, int a, int b, double size)
{
    double w = 0;
    for (int i = a; i < b; ++i)
        w += p.glyphs[size_t(i)].advance * size;
    return w;
}

void addLine(Lines &out, Line line)
{
    out.width = std::max(out.width, line.width);
    out.height += line.ascent + line.descent;
    out.lines.push_back(std::move(line));
}

// Fills each line greedily, word by word, in logical order. Every pass takes at least one glyph,
// even when maxWidth is 0, so the loop ends.
void wrapParagraph(const Paragraph &p, double size, double maxWidth, bool justify, Lines &out)
{
    const int n = int(p.glyphs.size());
    int i = 0;
    if (n == 0) {
        addLine(out, makeLine(p, 0, 0, size, 0));
        return;
    }
    while (i < n) {
        while (i < n && p.glyphs[size_t(i)].space)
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
            while (k < n && p.glyphs[size_t(k)].space)
                ++k;
            int w = k;
            // Steps over the word's first glyph before looking for a break; its own breakBefore
            // flag would otherwise end the word at once.
            if (w < n)
                ++w;
            while (w < n && !p.glyphs[size_t(w)].space && !p.glyphs[size_t(w)].breakBefore)
                ++w;
            // Includes the spaces before the word, as they lie between end and the word. The small
            // tolerance keeps rounding in the sums from pushing out a word that fits exactly.
            const double withWord = width + span(p, end, w, size);
            // The line already has content, so the word moves whole to the next one. Trailing
            // spaces (w equal to k) never cause a break, as they are trimmed below.
            if (w > k && withWord > maxWidth + 1e-6 && end > start)
                break;
            if (w > k && withWord > maxWidth + 1e-6) {
                // A word wider than the line: as many characters as fit, at least one.
                int c = k;
                double cw = span(p, end, k, size);
                while (c < w && (c == k || cw + p.glyphs[size_t(c)].advance * size <= maxWidth + 1e-6)) {
                    cw += p.glyphs[size_t(c)].advance * size;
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
        while (last > start && p.glyphs[size_t(last - 1)].space)
            --last;
        // If nothing but spaces remains, this is the paragraph's last line and must not be
        // stretched.
        const bool lastLine = [&] {
            int r = end;
            while (r < n && p.glyphs[size_t(r)].space)
                ++r;
            return r >= n;
        }();
        double extra = 0;
        if (justify && !lastLine) {
            int spaces = 0;
            for (int s = start; s < last; ++s)
                spaces += p.glyphs[size_t(s)].space ? 1 : 0;
            const double lineWidth = span(p, start, last, size);
            // Shares the free width among the inner spaces: 180 points of text in 200 with 4
            // spaces adds 5 to each.
            if (spaces > 0 && maxWidth > lineWidth)
                extra = (maxWidth - lineWidth) / spaces;
        }
        addLine(out, makeLine(p, start, last, size, extra));
        i = end;
    }
}

} // namespace

unsigned char winAnsi(char32_t cp)
{
    if ((cp >= 0x20 && cp < 0x7F) || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<unsigned char>(cp);
    // Unused slots in the table are 0, so without this test a null character would match the first
    // of them and return 0x81.
    if (cp == 0)
        return 0;
    // The position in the table gives the code: the ellipsis U+2026 is at index 5, hence 0x85.
    for (size_t i = 0; i < kWinAnsiHigh.size(); ++i)
        if (kWinAnsiHigh[i] == cp)
            return static_cast<unsigned char>(0x80 + i);
    return 0;
}

bool isStandardFont(int fontId)
{
    return fontId == kHelvetica || fontId == kHelveticaBold;
}

// The file extension decides whether the index is used. The result is the name to pass to
// HPDF_GetFont, or null when loading fails.
const char *loadTrueType(HPDF_Doc doc, const QString &path, int index)
{
    const QByteArray file = QFile::encodeName(path);
    return path.endsWith(QLatin1String(".ttc"), Qt::CaseInsensitive)
        ? HPDF_LoadTTFontFromFile2(doc, file.constData(), HPDF_UINT(index), HPDF_TRUE)
        : HPDF_LoadTTFontFromFile(doc, file.constData(), HPDF_TRUE);
}

FontFile fontFile(int fontId)
{
    return registry().file(fontId);
}

// A line break always ends a paragraph, so "a\n" gives two, the second empty, and an empty text
// gives one empty paragraph.
std::shared_ptr<const Shaped> shape(const QString &text, bool bold)
{
    auto shaped = std::make_shared<Shaped>();
    shaped->bold = bold;
    std::vector<char32_t> cps;
    const QList<uint> all = text.toUcs4();
    for (size_t i = 0; i < size_t(all.size()); ++i) {
        char32_t c = all[qsizetype(i)];
        // In a CR LF pair the CR is dropped and the LF ends the paragraph; a lone CR counts as a
        // line break itself.
        if (c == U'\r') {
            if (i + 1 < size_t(all.size()) && all[qsizetype(i + 1)] == U'\n')
                continue;
            c = U'\n';
        }
        if (c == U'\n' || c == 0x2028 || c == 0x2029) {
            shaped->paragraphs.push_back(shapeParagraph(std::move(cps), bold));
            // A moved-from vector has no guaranteed content, so it is emptied before the next
            // paragraph.
            cps.clear();
            continue;
        }
        if (c == U'\t')
            c = U' ';
        cps.push_back(c);
    }
    shaped->paragraphs.push_back(shapeParagraph(std::move(cps), bold));
    return shaped;
}

Lines layout(const Shaped &shaped, double size, double maxWidth, bool justify, bool singleLine)
{
    Lines out;
    // A negative width counts as 0.
    maxWidth = std::max(0.0, maxWidth);
    if (!singleLine) {
        for (const Paragraph &p : shaped.paragraphs)
            wrapParagraph(p, size, maxWidth, justify, out);
        return out;
    }
    // One line: paragraphs joined by spaces, an ellipsis where it is cut.
    Paragraph joined;
    const Glyph blank = makeGlyph(U' ', shaped.bold);
    for (const Paragraph &p : shaped.paragraphs) {
        if (!joined.glyphs.empty()) {
            Glyph g = blank;
            g.space = true;
            joined.glyphs.push_back(g);
        }
        joined.glyphs.insert(joined.glyphs.end(), p.glyphs.begin(), p.glyphs.end());
        joined.bidi = joined.bidi || p.bidi;
    }
    const int n = int(joined.glyphs.size());
    if (span(joined, 0, n, size) <= maxWidth + 1e-6) {
        addLine(out, makeLine(joined, 0, n, size, 0));
        return out;
    }
    Glyph ellipsis = makeGlyph(0x2026, shaped.bold);
    // The ellipsis is set aside first: with 50 points and an ellipsis of 10, the text may take 40.
    // If not even the ellipsis fits, the line stays empty.
    const double room = maxWidth - ellipsis.advance * size;
    int end = 0;
    double w = 0;
    while (end < n && room >= 0 && w + joined.glyphs[size_t(end)].advance * size <= room + 1e-6)
        w += joined.glyphs[size_t(end++)].advance * size;
    // Drops spaces at the cut, so the ellipsis follows the last word directly.
    while (end > 0 && joined.glyphs[size_t(end - 1)].space)
        --end;
    joined.glyphs.resize(size_t(end));
    if (room >= 0) {
        // Taking the level of the last kept glyph makes the ellipsis reorder with it, so after
        // right-to-left text it lands on the left, where reading stops.
        ellipsis.level = joined.glyphs.empty() ? 0 : joined.glyphs.back().level;
        joined.glyphs.push_back(ellipsis);
    }
    addLine(out, makeLine(joined, 0, int(joined.glyphs.size()), size, 0));
    return out;
}

} // namespace pdf::textlayout
