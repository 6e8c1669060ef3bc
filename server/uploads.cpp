/*
 * Turns uploaded pictures into newly encoded files under random names, and removes them again when
 * the work around them fails. reencodePicture uses pictureExtension to choose the decoder, and the
 * Picture it returns can go to FileBatch::storePicture. The batch lists the names it wrote, and
 * its destructor hands that list to removeStoredFiles unless keep() emptied it first.
 */
#include "uploads.h"

#include "auth.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>

#include <stdexcept>

namespace trevalo::server {

QString pictureExtension(const QByteArray &content)
{
    if (content.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("png");
    if (content.startsWith("\xff\xd8\xff"))
        return QStringLiteral("jpg");
    if (content.startsWith("GIF87a") || content.startsWith("GIF89a"))
        return QStringLiteral("gif");
    // RIFF alone also starts WAV and AVI files; the kind stands in bytes 8 to 11, after a
    // four-byte length.
    if (content.size() >= 12 && content.startsWith("RIFF") && content.mid(8, 4) == "WEBP")
        return QStringLiteral("webp");
    return {};
}

std::optional<Picture> reencodePicture(const QByteArray &content, const std::function<bool()> &stop)
{
    // An empty `stop` counts as no; calling it would throw.
    auto stopped = [&stop] { return stop && stop(); };
    const QString extension = pictureExtension(content);
    if (extension.isEmpty())
        return std::nullopt;
    QByteArray source = content;
    QBuffer input(&source);
    input.open(QIODevice::ReadOnly);
    // The format its first bytes name, never a guess from the content.
    const QByteArray format = extension == QLatin1String("jpg") ? QByteArray("jpeg") : extension.toLatin1();
    QImageReader reader(&input, format);
    reader.setDecideFormatFromContent(false);
    // Turns the pixels as the orientation tag says, since that tag is not carried over to the new
    // file.
    reader.setAutoTransform(true);
    // Asked before read(), so an oversized picture is refused before it is decoded. 5000 x 5000 is
    // exactly the limit and passes; 5001 x 5000 does not. The product is taken in qint64 because
    // large sides would overflow an int.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > kMaxPicturePixels)
        return std::nullopt;
    if (stopped())
        return std::nullopt;
    QImage decoded = reader.read();
    if (decoded.isNull() || stopped())
        return std::nullopt;
    // The pixels only: text chunks and comments the reader kept, and the
    // sender's own colour profile (once applied), are not written again.
    if (decoded.colorSpace().isValid() && decoded.colorSpace() != QColorSpace(QColorSpace::SRgb))
        decoded.convertToColorSpace(QColorSpace::SRgb);
    // The inner QImage only borrows the pixels of `decoded`; copy() gives `image` its own. The
    // text keys stay behind, but so do palette, colour space and resolution, which are set again
    // below.
    QImage image = QImage(decoded.constBits(), decoded.width(), decoded.height(), decoded.bytesPerLine(),
                          decoded.format())
                       .copy();
    if (image.isNull() || stopped())
        return std::nullopt;
    image.setColorTable(decoded.colorTable());
    if (decoded.colorSpace().isValid())
        image.setColorSpace(QColorSpace(QColorSpace::SRgb));
    image.setDotsPerMeterX(decoded.dotsPerMeterX());
    image.setDotsPerMeterY(decoded.dotsPerMeterY());

    Picture picture;
    picture.extension = extension == QLatin1String("jpg") ? QStringLiteral("jpg") : QStringLiteral("png");
    QBuffer output(&picture.bytes);
    output.open(QIODevice::WriteOnly);
    QImageWriter writer(&output, picture.extension == QLatin1String("jpg") ? "jpeg" : "png");
    if (picture.extension == QLatin1String("jpg")) {
        writer.setQuality(90);
        if (image.hasAlphaChannel())
            image = image.convertToFormat(QImage::Format_RGB32);
    }
    if (stopped() || !writer.write(image))
        return std::nullopt;
    return picture;
}

bool isStoredFileName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32}\\.(png|jpg|gif|webp)$"));
    return pattern.match(name).hasMatch();
}

QByteArray mediaTypeOf(const QString &name)
{
    if (name.endsWith(QLatin1String(".png")))
        return "image/png";
    if (name.endsWith(QLatin1String(".jpg")))
        return "image/jpeg";
    if (name.endsWith(QLatin1String(".gif")))
        return "image/gif";
    if (name.endsWith(QLatin1String(".webp")))
        return "image/webp";
    return "application/octet-stream";
}

namespace {

void writeNew(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // NewOnly makes an existing file an error instead of overwriting it. flush brings out write
    // errors still hidden by the buffer, such as a full disk.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner) ||
        file.write(content) != content.size() || !file.flush())
        throw std::runtime_error(("cannot write " + path).toStdString());
}

QString newName(const QString &extension)
{
    // 16 bytes give the 32 lower-case digits isStoredFileName expects.
    return QString::fromLatin1(randomBytes(16).toHex()) + u'.' + extension;
}

} // namespace

FileBatch::~FileBatch()
{
    removeStoredFiles(dir_, written_);
}

QString FileBatch::storePicture(const Picture &picture)
{
    const QString name = newName(picture.extension);
    writeNew(QDir(dir_).filePath(name), picture.bytes);
    // Listed only after the write: if the name was taken, writeNew throws and the destructor
    // leaves the other file alone.
    written_.append(name);
    return name;
}

QString FileBatch::copyFrom(const QString &sourceDir, const QString &name)
{
    QFile source(QDir(sourceDir).filePath(name));
    if (!source.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + source.fileName()).toStdString());
    // The part after the last dot. It must be an extension isStoredFileName knows, or
    // removeStoredFiles would pass the copy over.
    const QString copy = newName(name.section(u'.', -1));
    writeNew(QDir(dir_).filePath(copy), source.readAll());
    written_.append(copy);
    return copy;
}

void removeStoredFiles(const QString &dir, const QStringList &names)
{
    for (const QString &name : names) {
        // Other names are skipped silently, and a failed removal goes unreported.
        if (isStoredFileName(name))
            QFile::remove(QDir(dir).filePath(name));
    }
}

} // namespace trevalo::server
