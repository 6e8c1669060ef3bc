#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <utility>

namespace trevalo::testing {

// Every test runs as a process of its own, many at once. Each process gets a
// home and XDG folders of its own (settings, data, caches, runtime files), so
// none reads or writes another's files; the session bus and its keyring stay
// shared. Made before the application object, so nothing has read the old
// values yet; the folders go with the object.
class ProcessFolders {
public:
    ProcessFolders() : root_(QDir::tempPath() + QStringLiteral("/trevalo-test-XXXXXX"))
    {
        if (!root_.isValid())
            return;
        const std::pair<const char *, const char *> folders[] = {
            {"HOME", "home"},           {"XDG_CONFIG_HOME", "config"},   {"XDG_DATA_HOME", "data"},
            {"XDG_CACHE_HOME", "cache"}, {"XDG_RUNTIME_DIR", "runtime"},
        };
        for (const auto &[variable, name] : folders) {
            const QString path = root_.filePath(QString::fromLatin1(name));
            if (!QDir().mkpath(path) ||
                !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
                return;
            qputenv(variable, QFile::encodeName(path));
        }
        ready_ = true;
    }

    bool isValid() const { return ready_; }

    // A name no other process of the run has: the pid alone comes back once
    // the system's process numbers wrap around.
    QString uniqueName(const QString &prefix) const
    {
        return prefix + QFileInfo(root_.path()).fileName().section(u'-', -1);
    }

private:
    QTemporaryDir root_;
    bool ready_ = false;
};

} // namespace trevalo::testing
