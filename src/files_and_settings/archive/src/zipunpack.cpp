/*
 * Unpacks an archive folder into an existing folder on disk, in two passes. planFolder() walks the
 * tree first and refuses links and unusable names, so such a tree fails before anything is
 * written; copyTo() then works through the plan, making folders and streaming files. The second
 * pass relies on a folder standing in the plan before its contents. When it fails, members already
 * unpacked stay on disk and just the file being written is removed.
 */
#include "archive/zip.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <vector>

namespace archive {

bool isValidMemberName(QStringView name)
{
    // Whole names are compared, so "..a" passes where ".." does not.
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (QChar c : name) {
        if (c == u'/' || c == u'\\' || c == QChar(0))
            return false;
    }
    return true;
}

namespace {

struct PlannedMember
{
    QString relativePath;
    const Entry *entry;
};

bool isRealFolder(const QString &path)
{
    // lstat() looks at the path itself, so a link to a folder does not count as a folder; stat()
    // would follow it.
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

pestd::expected<void, QString> planFolder(const Directory &folder, const QString &prefix,
                                          bool recursive, std::vector<PlannedMember> &plan)
{
    for (const QString &name : folder.entries()) {
        const Entry *entry = folder.entry(name);
        if (!entry)
            continue;
        // Runs before the recursive flag is looked at, so a link among the direct children fails a
        // flat copy too.
        if (!entry->symLinkTarget().isEmpty())
            return pestd::make_unexpected(
                QStringLiteral("%1 is a symbolic link").arg(prefix + name));
        if (!isValidMemberName(name))
            return pestd::make_unexpected(
                QStringLiteral("%1 is not a safe name").arg(prefix + name));
        if (const FileEntry *file = entry->asFile()) {
            plan.push_back({prefix + name, file});
        } else if (const Directory *child = entry->asDirectory(); child && recursive) {
            // The folder goes in before its children: "id/p1.qz" yields "id", then "id/p1.qz".
            plan.push_back({prefix + name, child});
            if (auto planned = planFolder(*child, prefix + name + u'/', recursive, plan); !planned)
                return planned;
        }
    }
    return {};
}

} // namespace

pestd::expected<void, QString> Directory::copyTo(const QString &dest, bool recursive) const
{
    if (!isRealFolder(dest))
        return pestd::make_unexpected(QStringLiteral("%1 is not a folder").arg(dest));
    // planFolder() looks at children only, so the starting folder needs its own check.
    if (!symLinkTarget().isEmpty())
        return pestd::make_unexpected(QStringLiteral("%1 is a symbolic link").arg(name()));

    std::vector<PlannedMember> plan;
    if (auto planned = planFolder(*this, QString(), recursive, plan); !planned)
        return planned;

    const QDir target(dest);
    for (const PlannedMember &member : plan) {
        const QString path = target.filePath(member.relativePath);
        if (member.entry->isDirectory()) {
            // An existing folder may be filled; anything else of that name (a link above
            // all) must not be followed.
            if (!QDir().mkdir(path) && !isRealFolder(path))
                return pestd::make_unexpected(QStringLiteral("cannot create folder %1").arg(path));
            continue;
        }
        // The plan holds nothing but folders and files, and folders were dealt with above.
        const auto *file = static_cast<const FileEntry *>(member.entry);
        if (file->size() > file->m_archive->limits().maxMemberBytes)
            return pestd::make_unexpected(
                QStringLiteral("%1 is too large").arg(member.relativePath));
        QFile out(path);
        // NewOnly never replaces a file and never opens through a link.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return pestd::make_unexpected(
                QStringLiteral("cannot create %1: %2").arg(path, out.errorString()));
        auto streamed = file->m_archive->stream(
            file->m_index, file->size(),
            [&out](const char *data, qint64 length) { return out.write(data, length) == length; });
        // flush() pushes out what QFile still buffers, so a full disk is reported here and not
        // lost when the file closes.
        if (!streamed || !out.flush()) {
            out.close();
            out.remove();
            return pestd::make_unexpected(
                QStringLiteral("cannot unpack %1: %2")
                    .arg(member.relativePath,
                         streamed ? out.errorString() : streamed.unwrap_error_as()));
        }
    }
    return {};
}

} // namespace archive
