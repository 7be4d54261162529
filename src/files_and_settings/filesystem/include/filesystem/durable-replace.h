#pragma once

// What a replace of a file by new contents makes sure of. The steps are always the same
// (write "<target><suffix>" beside the target, flush it, read it back, move it over the
// target, flush the folder), and each caller states which of them its file needs: a file
// the person would lose or a store others read from needs them all, a cache or a debugging
// copy that is made again may do without some.
//
// The order is what makes a replace durable. Contents flushed after the rename could leave
// the target's name over a file that a power loss emptied; a folder not flushed after it may
// bring back the old name on the next start, which is why a backup, when one is kept, goes
// only after that flush.

#include <QString>

#include <functional>

class File;

namespace pefs {

struct ReplaceOptions
{
    // What happens to the temporary file when a step after the write fails; one whose write
    // failed always goes.
    enum class Leftover {
        // Stays for the next write to overwrite (or for a reader that takes it as the newest
        // copy when the target is gone).
        Keep,
        // Goes when it fails its read-back check, so that nothing takes it for a newer copy;
        // stays after any other failure.
        RemoveRejected,
        // Goes after any failure.
        Remove,
    };

    // The new contents reach the disk before the rename.
    bool flushContents = true;
    // The temporary file is read back before it replaces the target: compared with the bytes
    // written, or given to readsBack when that is set (a file format's own reader).
    bool readBack = false;
    std::function<bool(const QString &temporary)> readsBack = {};
    // The rename's folder entry reaches the disk before the replace reports success.
    bool flushFolder = true;
    // The previous version is moved to "<target>.backup" before the new one takes its name,
    // put back when that fails, and removed only once the folder flush has passed (it stays
    // when that flush fails). Readers that find no target fall back on it.
    bool keepBackup = false;
    Leftover leftover = Leftover::Keep;
    // Beside the target, so that the rename stays within one file system.
    QString temporarySuffix = QStringLiteral(".tmp");
};

// The step that failed. After FolderFlushFailed the target already holds the new contents;
// only their surviving a power loss is in doubt.
enum class ReplaceResult {
    Replaced,
    WriteFailed,
    FlushFailed,
    ReadBackDiffers,
    RenameFailed,
    FolderFlushFailed,
};

// Writes the new contents into the opened temporary file; false when they could not be
// written whole.
using ReplaceWriter = std::function<bool(File &)>;

} // namespace pefs
