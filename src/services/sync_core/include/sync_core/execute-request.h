#pragma once

// What one call of the engine's execute asks for, and the pending request the engine merges
// such calls into until a batch takes them.

#include "entryfile/entry-id.h"

#include <QMetaType>

#include <set>
#include <string>

namespace qzsync {

struct ExecuteRequest
{
    using IdSet = std::set<entry::Id>;

    // Empty in a request from the sync interface: the whole library.
    IdSet toSync;
    IdSet toUnarchive;
    IdSet toArchive;
    bool isLogout = false;
    // Kept apart from toSync in the pending request: once a sync of the whole library is
    // pending, a later request for some entries must not narrow it to those entries.
    bool wholeLibrary = false;

    bool isEmpty() const
    {
        return toSync.empty() && toUnarchive.empty() && toArchive.empty() && !wholeLibrary;
    }
    void reset() { *this = ExecuteRequest(); }
    // Returns the ids whose archive and unarchive requests cancelled each other.
    IdSet merge(const ExecuteRequest &incoming);

    friend bool operator==(const ExecuteRequest &, const ExecuteRequest &) = default;
};

std::string toString(const ExecuteRequest::IdSet &ids);

} // namespace qzsync

Q_DECLARE_METATYPE(qzsync::ExecuteRequest)
