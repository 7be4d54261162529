#pragma once

// The library folder against what the last successful sync left in the cloud, as its .tree
// file records it: the entries whose synced files on disk are not the cloud's. A sync that
// ended well leaves none; files written after it (or an entry the sync had to leave alone)
// show here until the next sync has taken them up. Reads only: it takes no lock and changes
// no file, so it may run beside the program and the engine.

#include "entryfile/entry-id.h"
#include "entryfile/path.h"
#include "pestd/expected.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace qzsync {

struct EntryDifference
{
    enum class Kind {
        // In the cloud as well, with other contents there.
        Changed,
        // On this computer only.
        OnlyHere,
        // In the cloud only: gone from the library folder.
        OnlyInCloud,
    };

    entry::Id id;
    Kind kind = Kind::Changed;
    // The files that differ, relative to the library folder.
    entry::file::Paths paths;

    friend bool operator==(const EntryDifference &, const EntryDifference &) = default;
};

// basePath ends with "/". With an expected user id, the tree of another account is refused,
// as the engine refuses it. The differences come sorted by entry id.
pestd::expected<std::vector<EntryDifference>, std::string>
compareWithLastSync(const QString &basePath, const std::optional<QString> &expectedUserId);

} // namespace qzsync
