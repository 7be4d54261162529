#include "sync_core/execute-request.h"

namespace qzsync {

namespace {

// Requests to archive and to unarchive the same entry before a batch takes them cancel out.
void mergeOpposites(const ExecuteRequest::IdSet &incoming, ExecuteRequest::IdSet &same,
                    ExecuteRequest::IdSet &opposite, ExecuteRequest::IdSet &cancelled)
{
    for (const entry::Id &id : incoming) {
        if (opposite.erase(id) > 0)
            cancelled.insert(id);
        else
            same.insert(id);
    }
}

} // namespace

ExecuteRequest::IdSet ExecuteRequest::merge(const ExecuteRequest &incoming)
{
    if (incoming.toSync.empty() || incoming.wholeLibrary) {
        wholeLibrary = true;
        toSync.clear();
    } else if (!wholeLibrary) {
        toSync.insert(incoming.toSync.begin(), incoming.toSync.end());
    }

    IdSet cancelled;
    mergeOpposites(incoming.toArchive, toArchive, toUnarchive, cancelled);
    mergeOpposites(incoming.toUnarchive, toUnarchive, toArchive, cancelled);

    isLogout = isLogout || incoming.isLogout;
    if (isLogout) {
        toSync.clear();
        wholeLibrary = true;
    }
    return cancelled;
}

std::string toString(const ExecuteRequest::IdSet &ids)
{
    std::string text = "[";
    for (const entry::Id &id : ids) {
        if (text.size() > 1)
            text += ", ";
        text += id.toStdString();
    }
    return text + "]";
}

} // namespace qzsync
