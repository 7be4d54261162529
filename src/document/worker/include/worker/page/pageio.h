#pragma once

// Moves one page between its Page and its files: which files a load tries and in which
// order, how a copy left by an interrupted store is put back, which side files older
// pages need, and the order of the temporary-file, backup and rename steps of a store.
//
// A store never overwrites the page file in place: it is the file system's durable replace
// with a backup, the new file read back by the page reader before the old one moves aside:
//
//   write P.tmp, flush it to disk      P old          P.tmp new
//   rename P -> P.backup               P.backup old   P.tmp new
//   rename P.tmp -> P, flush folder    P new          P.backup old
//   remove P.backup                    P new
//
// so an interruption anywhere leaves a state from which the next load takes the newest
// complete copy: P when it is there, else P.tmp, else P.backup (moved back to P).
// Every operation runs on the thread that holds the page lock.

#include "worker/page/linesfile.h"
#include "worker/page/page.h"

#include <QObject>
#include <QString>

class ResourceMarks;

class PageIO
{
    Q_GADGET

public:
    enum class LoadPageStatus {
        Success = 0,
        NoFile = 1,
        LinesFileVersionError = 2,
        OtherError = 3
    };
    Q_ENUM(LoadPageStatus)

    enum class StorePageResult {
        AllStored = 0,
        LinesError = 1,
        TooLargeError = 2,
        VersionError = 3,
        OtherError = 4,
    };
    Q_ENUM(StorePageResult)

    struct LoadOptions
    {
        bool includePageFile = true;
        bool includeTemporaryFile = true;
        bool includeBackupFile = true;
        bool includeRemoteFile = false;
        std::int32_t minimumVersion = 3;
    };

    struct LoadPageResult
    {
        LoadPageStatus status = LoadPageStatus::NoFile;
        std::int32_t version = 5;
        QString message;
    };

    struct ReadResult
    {
        bool success = false;
        bool versionError = false;
        std::int32_t version = 0;
    };

    static LoadPageResult loadPage(Page &page, const PageFilesLocator &locator,
                                   const LoadOptions &options);
    static LoadPageResult loadLines(Page &page, const PageFilesLocator &locator,
                                    const LoadOptions &options);
    static ReadResult readSceneFile(const QString &path, Scene &scene, std::int32_t minimumVersion);
    // "qz:<size>:<first 8 hex digits of the SHA-256>", naming a broken file in reports.
    static QString fileSignature(const QString &path);
    static bool loadPageMetadata(Page &page, const QString &path);
    static bool loadHighlights(Page &page, const QString &path);

    // Always version 6. The marks, when given, learn which pages keep deletion-marked
    // resources.
    static StorePageResult storePage(ResourceMarks *marks, const PageHandle &handle);
    // Failed also when the new file could not be moved into place: the old one is then
    // still the page file, or its backup is.
    static LinesWriteResult storeLines(Page &page, const QString &path, std::int32_t version);
};
