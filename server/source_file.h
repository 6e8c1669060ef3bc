#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

namespace trevalo::server {

// The files the server reads its data from (a supplied catalogue, the
// translation memory) are bounded like any other input.
inline constexpr qint64 kMaxSourceFileBytes = qint64(64) << 20;
// The translation memory keeps one member per text.
inline constexpr std::size_t kMaxSourceObjectMembers = 20000;

// The whole file; throws std::runtime_error naming the file when it cannot
// be read or holds more than maxBytes.
QByteArray readSourceFile(const QString &path, qint64 maxBytes = kMaxSourceFileBytes);

// The file read as JSON, nested no deeper than the wire allows; throws
// std::runtime_error naming the file otherwise.
nlohmann::ordered_json readJsonFile(const QString &path, qint64 maxBytes = kMaxSourceFileBytes);

} // namespace trevalo::server
