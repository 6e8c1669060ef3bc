// Draws the program's raster pictures: assets/logo.png and the animated
// assets/loading.gif. Run through scripts/draw-assets; the results are
// committed, so the build never needs this. The installed icon,
// assets/es.trevalo.TreValo.svg, draws the same logo in the same
// coordinates: a change to one goes into the other (a test compares them).
#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace {

// The logo's gradient runs from kTertiary through kOnPrimary to kPrimary. kSecondary and kTertiary
// are also the two ends of the loading animation's colour ramp, so a change to either alters both
// pictures.
const QColor kPrimary(0x31, 0x1B, 0x92);
const QColor kOnPrimary(0x51, 0x2D, 0xA8);
const QColor kSecondary(0xEF, 0x6C, 0x00);
const QColor kTertiary(0x7C, 0x4D, 0xFF);

// A dumbbell lying across `centre`, `length` wide.
void drawDumbbell(QPainter &p, QPointF centre, qreal length, const QColor &colour)
{
    // The shape is laid out on a grid 320 units wide around the centre, and u turns those units
    // into the painter's. A length of 300 gives u = 0.9375, so the 156-unit plates come out 146.25
    // high. The painter's pen and brush are left changed.
    const qreal u = length / 320.0;
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    auto box = [&](qreal x, qreal y, qreal w, qreal h, qreal r) {
        p.drawRoundedRect(QRectF(centre.x() + x * u, centre.y() + y * u, w * u, h * u), r * u, r * u);
    };
    box(-160, -12, 320, 24, 12);  // bar
    for (const int side : {-1, 1}) {
        box(side < 0 ? -124 : 88, -78, 36, 156, 12);  // big plates
        box(side < 0 ? -156 : 124, -52, 32, 104, 12); // small plates
    }
}

QImage drawLogo(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below is placed on a 512 by 512 grid; at size 256 the scale is 0.5 and the layout
    // stays the same.
    p.scale(size / 512.0, size / 512.0);

    // The gradient's ends are the corners of the square it fills, so moving the square means
    // moving these points too.
    QLinearGradient fill(QPointF(16, 16), QPointF(496, 496));
    fill.setColorAt(0.0, kTertiary);
    fill.setColorAt(0.55, kOnPrimary);
    fill.setColorAt(1.0, kPrimary);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(16, 16, 480, 480), 112, 112);

    drawDumbbell(p, QPointF(256, 206), 300, Qt::white);

    // A rising tick: progress.
    QPen tick(kSecondary, 34, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(tick);
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(162, 344);
    path.lineTo(232, 400);
    path.lineTo(356, 300);
    p.drawPath(path);
    return image;
}

// --- GIF writing: a fixed palette, one transparent index, LZW by the book. ---

struct Palette {
    std::vector<QRgb> colours; // index 0 is transparent

    // The search starts at 1 so that an opaque pixel never becomes the transparent index. It needs
    // at least two entries, and a tie keeps the earlier one.
    int nearest(QRgb c) const
    {
        int best = 1;
        long bestDistance = -1;
        for (int i = 1; i < int(colours.size()); ++i) {
            const long dr = qRed(c) - qRed(colours[i]), dg = qGreen(c) - qGreen(colours[i]),
                       db = qBlue(c) - qBlue(colours[i]);
            const long d = dr * dr + dg * dg + db * db;
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        return best;
    }
};

// Packs codes of varying width into bytes, lowest bit first, as GIF expects. Writing 32 and then
// 1, both in 6 bits, gives the byte 0x60 and leaves four zero bits waiting.
class BitWriter {
public:
    void write(int code, int bits)
    {
        buffer_ |= quint32(code) << count_;
        count_ += bits;
        // Fewer than 8 bits remain after each call, so a 12-bit code brings the total to 19 at
        // most, well within the 32-bit buffer.
        while (count_ >= 8) {
            bytes.push_back(char(buffer_ & 0xFF));
            buffer_ >>= 8;
            count_ -= 8;
        }
    }
    void flush()
    {
        // The last partial byte is padded with zero bits.
        if (count_ > 0)
            bytes.push_back(char(buffer_ & 0xFF));
        buffer_ = 0;
        count_ = 0;
    }
    QByteArray bytes;

private:
    quint32 buffer_ = 0;
    int count_ = 0;
};

// Needs at least one pixel, and each value must be below 1 << minCodeSize, where the clear and end
// codes begin. With minCodeSize 5 these are 32 and 33, and new sequences count from 34. Pixels 1,
// 1, 1 become the codes 32, 1, 34, 33.
QByteArray lzw(const std::vector<quint8> &pixels, int minCodeSize)
{
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    int codeSize = minCodeSize + 1;
    int maxCode = end;
    std::unordered_map<quint32, int> table;
    BitWriter out;
    out.write(clear, codeSize);
    int current = pixels.front();
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        // A known sequence plus the next pixel. Codes stay within 12 bits and a pixel takes 8, so
        // different pairs cannot share a key.
        const quint32 key = (quint32(current) << 8) | pixels[i];
        const auto found = table.find(key);
        if (found != table.end()) {
            current = found->second;
            continue;
        }
        out.write(current, codeSize);
        table.emplace(key, ++maxCode);
        // Once the newest code needs another bit, the following codes are written wider: adding 64
        // moves from 6 bits to 7.
        if (maxCode >= (1 << codeSize))
            ++codeSize;
        // GIF codes stop at 12 bits, so a full table is dropped and numbering starts again. The
        // clear code goes out at the old width, before the reset.
        if (maxCode == 4095) {
            out.write(clear, codeSize);
            table.clear();
            codeSize = minCodeSize + 1;
            maxCode = end;
        }
        current = pixels[i];
    }
    out.write(current, codeSize);
    out.write(end, codeSize);
    out.flush();
    return out.bytes;
}

// Low byte first, so 256 is written as 0, 1. Bits above the sixteenth are lost.
void put16(QByteArray &out, int value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

// Needs at least one frame, all the size of the first and in a 32-bit format without premultiplied
// alpha, because pixels are read directly as QRgb. The palette may hold 256 colours at most;
// delayCs is in hundredths of a second.
QByteArray encodeGif(const std::vector<QImage> &frames, const Palette &palette, int delayCs)
{
    const int width = frames.front().width();
    const int height = frames.front().height();
    int tableBits = 1;
    while ((1 << tableBits) < int(palette.colours.size()))
        ++tableBits;
    // The format allows no code size below 2, even for a two-colour table.
    const int minCodeSize = std::max(2, tableBits);

    QByteArray gif("GIF89a");
    put16(gif, width);
    put16(gif, height);
    gif.append(char(0x80 | 0x70 | (tableBits - 1))); // global table, 8-bit colour resolution
    gif.append(char(0));                             // background: the transparent index
    gif.append(char(0));
    for (int i = 0; i < (1 << tableBits); ++i) {
        // The header can only state a power of two, so spare entries are filled with black: 27
        // colours make a table of 32.
        const QRgb c = i < int(palette.colours.size()) ? palette.colours[i] : 0;
        gif.append(char(qRed(c)));
        gif.append(char(qGreen(c)));
        gif.append(char(qBlue(c)));
    }
    // Loop for ever.
    gif.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
    put16(gif, 0);
    gif.append(char(0));

    for (const QImage &frame : frames) {
        gif.append("\x21\xF9\x04", 3);
        // Without clearing each frame, the old dots would show through the next one's transparent
        // pixels.
        gif.append(char((2 << 2) | 1)); // restore to background, transparent index given
        put16(gif, delayCs);
        gif.append(char(0));
        gif.append(char(0));

        gif.append(char(0x2C));
        put16(gif, 0);
        put16(gif, 0);
        put16(gif, width);
        put16(gif, height);
        gif.append(char(0));

        std::vector<quint8> pixels;
        pixels.reserve(std::size_t(width) * height);
        for (int y = 0; y < height; ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                const QRgb c = line[x];
                // GIF has no partial transparency, so smoothed edges are cut at half: alpha 127
                // becomes transparent, 128 a solid colour.
                pixels.push_back(qAlpha(c) < 128 ? 0 : quint8(palette.nearest(c)));
            }
        }
        gif.append(char(minCodeSize));
        const QByteArray data = lzw(pixels, minCodeSize);
        // Data travels in blocks led by a length byte, so 600 bytes go out as 255, 255 and 90. The
        // zero after the loop ends the sequence.
        for (qsizetype at = 0; at < data.size(); at += 255) {
            const QByteArray block = data.mid(at, 255);
            gif.append(char(block.size()));
            gif.append(block);
        }
        gif.append(char(0));
    }
    gif.append(char(0x3B));
    return gif;
}

// t = 0 gives a and t = 1 gives b. t is not clamped, so callers keep it in that range.
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// Twelve dots turning around a dumbbell; the leading dot is orange and
// large, the trail shrinks and turns purple.
std::vector<QImage> drawLoadingFrames(int size, int count, Palette &palette)
{
    constexpr int kDots = 12;
    constexpr int kSteps = 24;
    // Fills the caller's palette, so this must run before encodeGif uses it. White serves the
    // dumbbell; the 25 ramp colours include both ends.
    palette.colours = {qRgba(0, 0, 0, 0), qRgb(255, 255, 255)};
    for (int i = 0; i <= kSteps; ++i)
        palette.colours.push_back(mix(kSecondary, kTertiary, qreal(i) / kSteps).rgb());

    std::vector<QImage> frames;
    for (int f = 0; f < count; ++f) {
        QImage frame(size, size, QImage::Format_ARGB32);
        frame.fill(Qt::transparent);
        QPainter p(&frame);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(size / 2.0, size / 2.0);
        const qreal orbit = size * 0.38;
        // Dividing by count leaves the last frame one step short of a full turn, so the loop
        // closes without a repeated frame. Thirty frames advance 12 degrees each.
        const qreal head = 2 * M_PI * f / count;
        for (int d = 0; d < kDots; ++d) {
            const qreal behind = qreal(d) / kDots; // 0 at the head
            // The quarter turn back puts the leading dot at the top in frame 0. As y grows
            // downwards, the ring turns clockwise and the trail lies anticlockwise of its head.
            const qreal angle = head - 2 * M_PI * behind - M_PI / 2;
            const qreal radius = size * (0.065 - 0.04 * behind);
            p.setPen(Qt::NoPen);
            // The factor 1.4 reaches full purple before the tail ends: dot 8 mixes at 0.93, dots 9
            // to 11 at 1.
            p.setBrush(mix(kSecondary, kTertiary, std::min(1.0, behind * 1.4)));
            p.drawEllipse(centre + QPointF(std::cos(angle) * orbit, std::sin(angle) * orbit), radius, radius);
        }
        drawDumbbell(p, centre, size * 0.42, Qt::white);
        frames.push_back(frame);
    }
    return frames;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the application object, which picks its platform when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after Qt has taken its own options out of argc. Wrong usage returns 2, a failed
    // write 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_assets OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));

    if (!drawLogo(512).save(out.filePath(QStringLiteral("logo.png")))) {
        std::fprintf(stderr, "cannot write logo.png\n");
        return 1;
    }
    Palette palette;
    const std::vector<QImage> frames = drawLoadingFrames(256, 30, palette);
    // A delay of 4 over 30 frames makes one turn last 1.2 seconds.
    if (!writeFile(out.filePath(QStringLiteral("loading.gif")), encodeGif(frames, palette, 4))) {
        std::fprintf(stderr, "cannot write loading.gif\n");
        return 1;
    }
    return 0;
}
