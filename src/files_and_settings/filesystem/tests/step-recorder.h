#pragma once

// A file-system service that records the steps that make a write durable, in the order they
// come, by file name.

#include "filesystem/file-system.h"

#include <QStringList>

namespace fstest {

class StepRecorder : public FileSystem
{
public:
    bool sync(const QString &path, SyncScope scope) override
    {
        static const char *const names[] = {"contents", "folder entry", "both"};
        steps << QStringLiteral("sync %1 of %2")
                     .arg(QLatin1String(names[static_cast<int>(scope)]), fileName(path));
        return FileSystem::sync(path, scope);
    }
    bool replace(const QString &fromPath, const QString &toPath) override
    {
        steps << QStringLiteral("replace %1 with %2").arg(fileName(toPath), fileName(fromPath));
        return FileSystem::replace(fromPath, toPath);
    }
    bool rename(const QString &from, const QString &to) override
    {
        steps << QStringLiteral("rename %1 to %2").arg(fileName(from), fileName(to));
        return FileSystem::rename(from, to);
    }
    // Only what is there: removing a missing file changes nothing.
    bool remove(const QString &path) override
    {
        if (exists(path))
            steps << QStringLiteral("remove %1").arg(fileName(path));
        return FileSystem::remove(path);
    }

    QStringList steps;
};

} // namespace fstest
