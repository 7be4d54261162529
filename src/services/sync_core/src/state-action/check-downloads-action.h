#pragma once

// Holds the planned downloads to the free disk space: documents whose downloads do not fit,
// or that must not be downloaded now, are rolled back; a first document that does not fit
// fails the batch with DiskFull.

#include "sync_core/state-action/state-action.h"

namespace qzsync {

class CheckDownloadsAction : public StateAction
{
    Q_OBJECT

public:
    static constexpr qint64 kDiskReserve = 0x20000000;
    static constexpr qint64 kCacheReserve = 0x1C000000;

    using StateAction::StateAction;
    State state() const override { return sync1_5::State::CheckDownloads; }
    void execute() override;

    bool shouldRollback(bool exceeded, EntryNode &entry, bool hasLocal);

private:
    bool staysWaiting(bool exceeded, const EntryNode &entry) const;
    void resolveAllAndFailForRoom(RootNode &root, const DownloadEstimates &list,
                                  const std::vector<WaitingEntries::Candidate> &order);
    void deferWaiting(RootNode &root);
    // download: whether the document's resolution marks it ForDownload.
    bool shouldRollback(bool exceeded, EntryNode &entry, bool hasLocal, bool download);
};

namespace gentree {

class CheckDownloadsAction : public qzsync::CheckDownloadsAction
{
    Q_OBJECT

public:
    using qzsync::CheckDownloadsAction::CheckDownloadsAction;
    qzsync::State state() const override { return gentree::State::CheckDownloads; }
};

} // namespace gentree

} // namespace qzsync
