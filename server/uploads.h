#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace trevalo::server {

// The file extension of a picture recognised by its first bytes (PNG, JPEG,
// GIF, WebP); empty for anything else.
QString pictureExtension(const QByteArray &content);

// A picture this server decoded and encoded again: the only bytes it stores.
struct Picture {
    QByteArray bytes;
    QString extension;
};

// Decodes an upload (PNG, JPEG, GIF or WebP by its first bytes, at most
// kMaxPicturePixels) and encodes it anew: a JPEG as JPEG, the others as PNG
// (a GIF's first frame), pixels only: no text chunks, comments or colour
// profile. nullopt for anything that does not decode as such, or when
// `stop` says so between steps. Safe on any thread.
inline constexpr qint64 kMaxPicturePixels = 25'000'000;
std::optional<Picture> reencodePicture(const QByteArray &content, const std::function<bool()> &stop = {});

// A stored file name: 32 hexadecimal digits and a known extension.
bool isStoredFileName(const QString &name);

// The media type served for a stored file name.
QByteArray mediaTypeOf(const QString &name);

// Files written while a request runs. The names are generated here, never
// taken from the request; the files are removed again unless keep() is
// called once the database change is committed.
class FileBatch {
public:
    explicit FileBatch(QString dir) : dir_(std::move(dir)) {}
    ~FileBatch();
    FileBatch(const FileBatch &) = delete;
    FileBatch &operator=(const FileBatch &) = delete;

    // Stores a picture under a new name and returns the name.
    QString storePicture(const Picture &picture);
    // Copies a stored file of another folder under a new name.
    QString copyFrom(const QString &sourceDir, const QString &name);
    void keep() { written_.clear(); }

private:
    QString dir_;
    QStringList written_;
};

// Removes stored files (after the change that dropped them is committed).
void removeStoredFiles(const QString &dir, const QStringList &names);

} // namespace trevalo::server
