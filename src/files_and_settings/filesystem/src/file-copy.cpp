// Sizes, free-space checks and batches of copies and renames.

#include "filesystem/file-system.h"

#include "filesystem-log.h"

#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace {

template<typename Step>
bool runFileOperations(std::span<const FileOperation> operations, FileSystem &fileSystem, Step step)
{
    for (const FileOperation &operation : operations) {
        const QString folder = FileSystem::directoryPath(operation.toPath);
        if (!fileSystem.isDir(folder))
            fileSystem.mkpath(folder);
        if (!step(operation) && operation.failurePolicy != FileOperation::ContinueOnFailure)
            return false;
    }
    return true;
}

// Whether a link met inside the folder being copied resolves inside it, in the source tree
// as it stands and by its text alone (a link through an in-tree link to the root could
// otherwise climb out with ".."). An absolute link never does: its copy would point into
// the source, not into the copy.
bool linkStaysInside(const std::filesystem::path &link, const std::filesystem::path &root,
                     std::error_code &error)
{
    const std::filesystem::path target = std::filesystem::read_symlink(link, error);
    if (error || target.is_absolute() || target.has_root_name() || target.has_root_directory())
        return false;
    const auto inside = [](const std::filesystem::path &relative) {
        return !relative.empty() && relative.is_relative() && *relative.begin() != "..";
    };
    const std::filesystem::path textual
        = (link.parent_path() / target).lexically_normal().lexically_relative(root);
    if (!inside(textual))
        return false;
    // A link that cannot be resolved (a loop of links) is left out as well.
    std::error_code unresolved;
    const std::filesystem::path resolved
        = std::filesystem::weakly_canonical(link.parent_path() / target, unresolved);
    return !unresolved && inside(resolved.lexically_relative(root));
}

// A folder copied entry by entry: folders, files and links that stay inside; links that
// point outside are left out with a warning. Other kinds fail as the standard copy fails them.
void copyFolder(const std::filesystem::path &source, const std::filesystem::path &target,
                std::error_code &error)
{
    const std::filesystem::path root = std::filesystem::canonical(source, error);
    if (error)
        return;
    std::filesystem::create_directory(target, root, error);
    // Default options: linked folders are not entered.
    std::filesystem::recursive_directory_iterator walk(root, error);
    for (; !error && walk != std::filesystem::recursive_directory_iterator();
         walk.increment(error)) {
        const std::filesystem::directory_entry &entry = *walk;
        const std::filesystem::path to = target / entry.path().lexically_relative(root);
        if (entry.is_symlink(error)) {
            if (linkStaysInside(entry.path(), root, error)) {
                std::filesystem::copy_symlink(entry.path(), to, error);
            } else if (!error) {
                LOG_WARNING(lcFileSystem, "Not copying link {} - it points outside {}",
                            QString::fromStdString(entry.path().string()),
                            QString::fromStdString(root.string()));
            }
        } else if (!error && entry.is_directory(error)) {
            std::filesystem::create_directory(to, entry.path(), error);
        } else if (!error) {
            std::filesystem::copy(entry.path(), to, error);
        }
    }
}

} // namespace

pestd::expected<qint64, pefs::Error> FileSystem::fileOrDirectorySize(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir())
        return info.size();
    const std::filesystem::path folder = info.filesystemAbsoluteFilePath();
    try {
        qint64 total = 0;
        // Default options: linked folders are not entered, so a link can't loop the walk.
        for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
            total += QFileInfo(entry.path()).size();
        return total;
    } catch (const std::filesystem::filesystem_error &error) {
        LOG_CRITICAL(lcFileSystem, "Failed to get directory size for path {} - error is {}", path,
                     error.what());
        return pefs::Error {pefs::Error::Generic, folder, error.what(), std::nullopt};
    }
}

bool FileSystem::hasEnoughSpaceToCopy(std::span<const FileOperation> operations,
                                      const QString &destination, qint64 headroom)
{
    if (operations.empty())
        return true;
    const std::optional<qint64> available = availableSpace(destination);
    if (!available) {
        LOG_CRITICAL(lcFileSystem, "Failed to get available disk space for {}",
                     operations.front().toPath);
        return false;
    }
    quint64 total = 0;
    for (const FileOperation &operation : operations) {
        const auto size = fileOrDirectorySize(operation.fromPath);
        if (!size)
            return false;
        total += static_cast<quint64>(size.unwrap_as());
    }
    if (total + static_cast<quint64>(headroom) > static_cast<quint64>(*available)) {
        LOG_CRITICAL(lcFileSystem,
                     "Not enough space to copy {} bytes with headroom {} - available space is {}",
                     total, headroom, *available);
        return false;
    }
    return true;
}

bool FileSystem::copyChecked(std::span<const FileOperation> operations)
{
    return runFileOperations(operations, *this, [this](const FileOperation &operation) {
        return fileOrDirectoryCopy(operation.fromPath, operation.toPath);
    });
}

bool FileSystem::renameChecked(std::span<const FileOperation> operations)
{
    return runFileOperations(operations, *this, [this](const FileOperation &operation) {
        if (!exists(operation.fromPath)) {
            LOG_CRITICAL(lcFileSystem, "Failed to rename {} to {} - fromPath doesn't exist",
                         operation.fromPath, operation.toPath);
            return false;
        }
        if (exists(operation.toPath)) {
            LOG_CRITICAL(lcFileSystem, "Failed to rename {} to {} - toPath already exist",
                         operation.fromPath, operation.toPath);
            return false;
        }
        return rename(operation.fromPath, operation.toPath);
    });
}

bool FileSystem::fileOrDirectoryCopy(const QString &from, const QString &to)
{
    // All the checks run, so one call reports every reason it refuses.
    bool succeeded = true;
    if (!exists(from)) {
        LOG_CRITICAL(lcFileSystem, "Cannot copy non-existing path {}", from);
        succeeded = false;
    }
    if (exists(to)) {
        LOG_CRITICAL(lcFileSystem, "Cannot copy to existing path {}", to);
        succeeded = false;
    }
    if (isSymLink(from)) {
        LOG_CRITICAL(lcFileSystem, "Cannot copy {} - it is a symbolic link", from);
        succeeded = false;
    }
    const QString targetFolder = QFileInfo(to).path();
    if (!isDir(targetFolder)) {
        LOG_CRITICAL(lcFileSystem, "Cannot copy to non-existing directory {}", targetFolder);
        succeeded = false;
    }
    if (succeeded) {
        // Links inside a copied folder are never followed, so the copy can't pull in files
        // from outside the tree or loop through a link to a parent; those that stay inside
        // are copied as links, the others left out, so that the copy points at nothing
        // outside itself.
        std::error_code error;
        const std::filesystem::path source = QFileInfo(from).filesystemAbsoluteFilePath();
        const std::filesystem::path target = QFileInfo(to).filesystemAbsoluteFilePath();
        if (!error && std::filesystem::is_directory(source, error))
            copyFolder(source, target, error);
        else if (!error)
            std::filesystem::copy(source, target, error);
        if (error) {
            LOG_CRITICAL(lcFileSystem, "Failed to copy {} to {} - error is {}", from, to,
                         error.message());
            succeeded = false;
        }
    }
    LOG_DEBUG(lcFileSystem, "copyFileOrDirectory '{}' -> '{}' {}", from, to,
              succeeded ? "succeeded" : "failed");
    return succeeded;
}
