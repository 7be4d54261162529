#pragma once

// The one service through which the program touches files and folders. Every operation that
// does file-system work is virtual, and the non-virtual ones work only through those, so a
// derived class replaces the whole service (a test double that fails on demand, one that
// refuses writes) without its callers knowing. The service holds no data and may be called
// from any thread; two operations on one path are not ordered (take a FileLocker for that).
//
// Failures are returned, never thrown, and each is logged under "qz.filesystem" where it
// happens: callers add a message only when the failure changes what they do.

#include "filesystem/durable-replace.h"
#include "filesystem/error.h"
#include "filesystem/file-locker.h"
#include "filesystem/file.h"
#include "filesystem/native-handle.h"

#include "pestd/assert.h"
#include "pestd/expected.h"

#include <QDateTime>
#include <QFileDevice>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// One step of a batch of copies or renames.
struct FileOperation
{
    // The batch goes on when a step with this policy fails; any other value stops it.
    static constexpr int ContinueOnFailure = 1;

    QString fromPath;
    QString toPath;
    int failurePolicy = 0;
};

struct NativeFileHandle
{
    qint64 size = 0;
    NativeHandle handle;
};

class FileSystem
{
public:
    enum ListFlag : int {
        Files = 0x001,
        Dirs = 0x002,
        Hidden = 0x004,
        AbsolutePaths = 0x008,
        System = 0x010,
        Readable = 0x020,
        Writable = 0x040,
        Executable = 0x080,
        Recursive = 0x100,
        // Symbolic links themselves, not followed, whatever they point to: the folder read
        // tells, so finding them costs no call per name.
        Links = 0x200,
    };

    // What sync makes durable. A replace is durable with the new file's contents flushed
    // before the move and its folder entry after it: a flush of each, not of both twice.
    enum class SyncScope {
        Contents,
        FolderEntry,
        Both,
    };

    struct FileInfo
    {
        QDateTime lastModified;
        // Invalid where the file system records none.
        QDateTime birthTime;
        qint64 size = 0;
        bool exists = false;
    };

    // What one stat tells of a path for comparing it with a stored state: the modification
    // time in milliseconds since the epoch, as fileInfo's time gives it, without the time zone
    // conversions of a QDateTime.
    struct Stamp
    {
        qint64 modified = 0;
        qint64 size = 0;
        bool exists = false;
        // What the path is, a link by what it points to.
        bool file = false;
        bool directory = false;
    };

    // A name of a folder's listing with what the folder read says it is. A link counts as a
    // file or folder when what it points to is one; a dangling link is neither.
    struct ListedName
    {
        QString name;
        bool file = false;
        bool directory = false;
        bool link = false;
    };

    // A folder held open, whose names are looked at through it: the system then walks only
    // the path below it, not the folder's own path again for each name (for a library of
    // tens of thousands of documents a large part of each stat). Relative paths are the
    // file system's bytes, UTF-8 as encodeName makes them. Plain system calls, as one
    // reader's own: a substitute FileSystem does not see them.
    class OpenFolder
    {
    public:
        // Not open when the folder cannot be opened; each call then says nothing exists.
        explicit OpenFolder(const QString &path);
        bool isOpen() const { return !m_handle.isEmpty(); }
        // As FileSystem::stamp of the path below the folder.
        Stamp stamp(const char *relative) const;
        // As listWithKinds of the folder below it; nullopt when the read failed, for the
        // caller to ask listWithKinds what went wrong.
        std::optional<std::vector<ListedName>> listWithKinds(const char *relative,
                                                             int flags = 0) const;

    private:
        NativeHandle m_handle;
    };

    // Given a name (flat listing) or a path relative to the listed folder (recursive one).
    // An empty function accepts everything.
    using Predicate = std::function<bool(QStringView)>;

    // The read limit that every caller of readFile uses.
    static constexpr qint64 MaxReadSize = 10 * 1024 * 1024;
    // The free space hasEnoughSpaceToCopy keeps beyond what a batch needs.
    static constexpr qint64 CopyHeadroom = 50 * 1024 * 1024;

    // Becomes the instance, replacing any other.
    FileSystem();
    // Clears the instance, whichever it was.
    virtual ~FileSystem();

    FileSystem(const FileSystem &) = delete;
    FileSystem &operator=(const FileSystem &) = delete;

    // Set before other threads start and cleared after they stop, so it needs no lock.
    static FileSystem &instance()
    {
        PESTD_ASSERT(s_instance);
        return *s_instance;
    }

    virtual bool exists(const QString &path);
    virtual bool isFile(const QString &path);
    virtual bool isReadable(const QString &path);
    // This process may create and change files in the folder: a read-only volume, or a
    // folder whose modes shut this user out, says no.
    virtual bool isWritableFolder(const QString &path);
    // 0 for a missing path.
    virtual qint64 size(const QString &path);
    // Bytes this user may still use on the volume; empty when no volume holds the path.
    virtual std::optional<qint64> availableSpace(const QString &path);
    virtual bool isDir(const QString &path);
    // The path itself is a symbolic link (not followed), dangling or not.
    virtual bool isSymLink(const QString &path);
    virtual QDateTime lastModified(const QString &path);
    virtual FileInfo fileInfo(const QString &path);
    // Follows links, as fileInfo does.
    virtual Stamp stamp(const QString &path);
    // Refuses an existing target.
    virtual bool rename(const QString &from, const QString &to);
    // Moves a file over another in one step (copying first when they lie on different file
    // systems); the target is either the old or the new file at every moment.
    virtual bool replace(const QString &fromPath, const QString &toPath);
    // Refuses an existing target.
    virtual bool copy(const QString &from, const QString &to);
    // A file, or a folder with everything in it; true for a path that doesn't exist. A path
    // that is a symbolic link is refused: the program makes none, so one is somebody else's,
    // and removing through it would empty the folder it points to.
    virtual bool remove(const QString &path);
    virtual bool mkpath(const QString &path);
    // Flushes the file's contents, its entry in its folder, or both, to stable storage. Only
    // the contents need the file to exist.
    virtual bool sync(const QString &path, SyncScope scope = SyncScope::Both);
    // Creates or truncates; not atomic (see durableReplace).
    virtual bool writeFile(const QString &path, const QByteArray &data);
    virtual QImage readImage(const QString &path);
    virtual bool writeImage(const QString &path, const QImage &image);
    // Not yet opened; never null.
    virtual std::unique_ptr<File> openFile(const QString &path);
    // Read-only; the handle is empty when the file can't be opened.
    virtual NativeFileHandle openNativeHandle(const QString &path);
    // Touches no file; never null.
    virtual std::unique_ptr<FileLockerImpl> createLockFile(const QString &path);
    // A file or a whole folder; the target must not exist, its folder must. A source that is
    // a link is refused; links inside a copied folder that stay inside are copied as links.
    virtual bool fileOrDirectoryCopy(const QString &from, const QString &to);

    // The folder's entries in the order the file system gives them, never "." or "..".
    QStringList entryList(const QString &path, const QStringList &nameFilters = {},
                          int flags = Files)
    {
        return doEntryList(path, nameFilters, flags);
    }
    // Names, relative paths (Recursive) or full paths (AbsolutePaths) that pass the type
    // filter (Files, Dirs), the hidden-name filter and the predicate; unsorted.
    pestd::expected<std::vector<QString>, pefs::Error>
    listRecursive(const QString &path, Predicate predicate = {}, int flags = Files)
    {
        return doListRecursive(path, std::move(predicate), flags);
    }

    // The names directly in the folder, without those starting with "." unless flags has
    // Hidden, each with its kind, in the order the file system gives them: one read of the
    // folder for callers that would otherwise list it once a kind.
    pestd::expected<std::vector<ListedName>, pefs::Error> listWithKinds(const QString &path,
                                                                        int flags = 0)
    {
        return doListWithKinds(path, flags);
    }

    // The contents, empty on any failure; a file larger than maxSize is refused.
    QByteArray readFile(const QString &path, qint64 maxSize);
    // Every file the program swaps in goes through these, so that the target is always either
    // whole old or whole new contents: the durability each caller needs is stated in the
    // options at its call (see filesystem/durable-replace.h). The read-back of the bytes
    // variant compares what it reads with what it wrote.
    pefs::ReplaceResult durableReplace(const QString &path, const QByteArray &data,
                                       const pefs::ReplaceOptions &options);
    pefs::ReplaceResult durableReplace(const QString &path, const pefs::ReplaceWriter &write,
                                       const pefs::ReplaceOptions &options);
    // For a file that something else wrote beside the target (a printer, an exporter with its
    // own writer, a copy an earlier store left): the steps from its flush on. The options'
    // suffix is not used.
    pefs::ReplaceResult durableMoveIn(const QString &temporary, const QString &path,
                                      const pefs::ReplaceOptions &options);
    // durableReplace with contents and folder flushed, read back when verify is 1.
    bool writeFileWithTemp(const QString &path, const QByteArray &data, int verify);
    bool setFileTime(const QString &path, const QDateTime &time, QFileDevice::FileTime kind);
    // Whether the destination's volume can take every source plus the headroom.
    bool hasEnoughSpaceToCopy(std::span<const FileOperation> operations, const QString &destination,
                              qint64 headroom);
    // Steps already done stay done when a later one stops the batch.
    bool copyChecked(std::span<const FileOperation> operations);
    bool renameChecked(std::span<const FileOperation> operations);

    // Reads the disk directly, past any replaced service.
    static pestd::expected<qint64, pefs::Error> fileOrDirectorySize(const QString &path);

    // These keep a view of their text: it must outlive the predicate.
    static Predicate exactly(QStringView text);
    static Predicate startsWith(QStringView prefix);
    static Predicate endsWith(QStringView suffix);
    // The extension includes its leading ".".
    static Predicate hasExtension(QStringView extension);
    // Wildcards as QRegularExpression::wildcardToRegularExpression reads them, anchored,
    // case-sensitive; compiled once when the predicate is made.
    static Predicate matchesGlob(const QString &glob);
    static Predicate matchesGlobs(const std::vector<QString> &globs);
    // Keeps a reference to the container: it must outlive the predicate.
    template<typename Container>
    static Predicate hasAnyFileExtension(const Container &extensions)
    {
        return [&extensions](QStringView text) {
            for (QStringView extension : extensions) {
                if (text.endsWith(extension))
                    return true;
            }
            return false;
        };
    }

    // Every ".", "\", "/", ":", "*", "?", "\"", "<", ">" and "|" becomes "_" (so the
    // extension goes too: callers add their own afterwards).
    static QString sanitizeFileName(const QString &name);
    // A file name of `stem` followed by `suffix` (" (2).pdf", say) that the file system takes:
    // the stem is shortened at a character boundary until the whole is at most
    // kMaxFileNameBytes in UTF-8. The suffix is never cut.
    static QString fitFileName(const QString &stem, const QString &suffix);
    static constexpr qsizetype kMaxFileNameBytes = 255;

    static QString absolutePath(const QString &path);
    static QString absoluteFilePath(const QString &path);
    static QString directoryPath(const QString &path);
    static QString fileName(const QString &path);
    static QString baseName(const QString &path);
    static QString completeBaseName(const QString &path);
    static QString suffix(const QString &path);
    static QString completeSuffix(const QString &path);
    // Empty for a missing path.
    static QString canonicalFilePath(const QString &path);
    static bool isRoot(const QString &path);
    static QString cleanPath(const QString &path);
    static QString homePath();
    static QString rootPath();
    static QString tempPath();
    // The folder for lock files: the writable application-data folder, created if missing
    // (checked once for each folder it returns, not on every call).
    // Not the shared temporary folder, where other users could take or remove our locks.
    static QString lockFolder();
    // Makes the folder again when it is the lock folder that lockFolder made and returned, gone
    // since; false for any other folder, or when it can't be made.
    static bool remakeLockFolder(const QString &folder);

protected:
    virtual QStringList doEntryList(const QString &path, const QStringList &nameFilters, int flags);
    virtual pestd::expected<std::vector<QString>, pefs::Error>
    doListRecursive(const QString &path, Predicate predicate, int flags);
    virtual pestd::expected<std::vector<ListedName>, pefs::Error>
    doListWithKinds(const QString &path, int flags);

private:
    pefs::ReplaceResult finishReplace(const QString &temporary, const QString &path,
                                      const pefs::ReplaceOptions &options,
                                      const QByteArray *written);
    pefs::ReplaceResult failReplace(const QString &temporary, const pefs::ReplaceOptions &options,
                                    pefs::ReplaceResult result);

    static inline FileSystem *s_instance = nullptr;
};
