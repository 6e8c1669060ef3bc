#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace trevalo {

// Bounds of one picture fetch; either one passed means "no picture".
struct PictureFetchLimits {
    std::chrono::milliseconds timeLimit{15000};
    qint64 maxBytes = 10 * 1024 * 1024;
};

// The bounds in force; tests shorten them.
PictureFetchLimits pictureFetchLimits();
void setPictureFetchLimits(PictureFetchLimits limits);

// The picture at a web address as bytes, or the empty array for no picture.
// A plain GET with no headers of ours (no token); only http and https
// addresses, redirects never from https down to http. A status other than
// 200, a failure, the time limit or the size cap give no picture. A GIF
// comes back as its first frame in PNG. Nothing is thrown.
QCoro::Task<QByteArray> getImageBytesFromUrl(QString url);

// Whether the content type, lower-cased, names a GIF.
bool _isGif(const std::optional<QByteArray> &contentType);
// The first frame of a GIF encoded as PNG; empty when it cannot be decoded.
QByteArray _getFirstFrameBytes(const QByteArray &bytes);

} // namespace trevalo
