/*
 * Loads a whole file into memory under a byte limit; the JSON reader builds on that and turns a
 * parser rejection into a std::runtime_error carrying the path.
 */
#include "source_file.h"

#include "model/json_bounded.h"

#include <QFile>

#include <stdexcept>

namespace trevalo::server {

QByteArray readSourceFile(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + path + ": " + file.errorString()).toStdString());
    // Read up to one byte past the bound: the size a file claims can change.
    const QByteArray content = file.read(maxBytes + 1);
    // With maxBytes 10, a 10-byte file passes; a longer one yields 11 bytes and is refused rather
    // than cut short.
    if (content.size() > maxBytes)
        throw std::runtime_error(
            QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxBytes).toStdString());
    return content;
}

nlohmann::ordered_json readJsonFile(const QString &path, qint64 maxBytes)
{
    const QByteArray content = readSourceFile(path, maxBytes);
    try {
        // ordered_json keeps members in file order.
        return wire::parseBounded<nlohmann::ordered_json>(
            content.constBegin(), content.constEnd(),
            wire::JsonBounds{.depth = wire::kMaxJsonDepth, .membersPerObject = kMaxSourceObjectMembers});
    } catch (const wire::JsonInputError &e) {
        // The parser was given only bytes, so the path is added here.
        throw std::runtime_error((path + QStringLiteral(": ") + QString::fromUtf8(e.what())).toStdString());
    }
}

} // namespace trevalo::server
