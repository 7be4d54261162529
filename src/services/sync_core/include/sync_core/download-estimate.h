#pragma once

// What a document's planned downloads and local removals need of the disk, as the check of
// downloads weighs them against the free space.

#include <QtGlobal>

#include <vector>

namespace qzsync {

class EntryNode;

struct DownloadEstimate
{
    EntryNode *entry = nullptr;
    qint64 diskBytes = 0;
    qint64 cacheBytes = 0;
    bool hasLocal = false;
    // A document only the cloud has, whose files the resolution left as they were: each is a
    // download, given to the nodes only if the check keeps the document in the batch.
    bool unresolved = false;
};

using DownloadEstimates = std::vector<DownloadEstimate>;

} // namespace qzsync
