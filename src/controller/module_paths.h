#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

namespace trevalo {

// Where a module the program loads when it first needs it is looked for, in
// order, for a program in programDir: the installed library folder
// (installedDir, relative to the program's), then beside the program, as in
// the build tree.
inline QStringList moduleCandidates(const QString &programDir, const QString &installedDir, const QString &name)
{
    const QDir dir(programDir);
    return {QDir::cleanPath(dir.filePath(installedDir + u'/' + name)), dir.filePath(name)};
}

} // namespace trevalo
