// Request consolidation: one upload on the wire for every caller that sends the same thing
// while it is in flight. Each sharer gets the one reply under its own request id.

#include "http/client.h"

#include "http-log.h"

#include "http/manager.h"
#include "http/reply.h"

#include <vector>

namespace http {

using detail::lcHttpClient;

void Client::consolidateAndSend(Request request, const std::string &value,
                                const ReplyCallback &callback, const ProgressCallback &progress)
{
    const auto sendAlone = [&] {
        send(std::move(request), callback, TransferCallbacks {{}, progress});
    };
    if (request.method() != RequestMethod::Put && request.method() != RequestMethod::Post) {
        LOG_WARNING(lcHttpClient, "Request consolidation is only possible for Put/Post: {}",
                    request);
        sendAlone();
        return;
    }
    if (value.empty()) {
        LOG_WARNING(lcHttpClient, "Request consolidation is only possible for non-empty values: {}",
                    request);
        sendAlone();
        return;
    }
    const RequestId id = request.id();
    const auto [it, isNew] = m_consolidations.try_emplace(value, Consolidation {id, false, {}});
    it->second.sharers.try_emplace(id, Sharer {callback, progress});
    if (!isNew) {
        LOG_DEBUG(lcHttpClient, "Consolidating request {} with value {}, count={}", id, value,
                  it->second.sharers.size());
        return;
    }
    LOG_DEBUG(lcHttpClient, "Sending request {} with consolidation value {}", id, value);
    // No downloadRead: every sharer finds the body in the reply.
    TransferCallbacks transferCallbacks;
    transferCallbacks.progress = [this, value](qint64 transferred, qint64 total) {
        transferCallback(value, transferred, total);
    };
    send(
        std::move(request),
        [this, value](const Reply &reply) { consolidationReplyCallback(value, reply); },
        transferCallbacks);
}

void Client::consolidationReplyCallback(const std::string &value, const Reply &reply)
{
    const auto it = m_consolidations.find(value);
    if (it == m_consolidations.end()) {
        LOG_WARNING(lcHttpClient,
                    "Received consolidated reply {} without matching consolidation "
                    "value!",
                    reply.requestId());
        return;
    }
    // Out of the map first: a sharer that consolidates the same value again from its
    // callback starts a new upload.
    const Consolidation record = std::move(it->second);
    m_consolidations.erase(it);
    std::vector<std::string> ids;
    for (const auto &[id, sharer] : record.sharers)
        ids.push_back(formatRequestId(id));
    LOG_DEBUG(lcHttpClient, "Sending consolidated reply {} to requests {}", reply.requestId(),
              fmt::join(ids, ", "));
    // Each sharer sees its own id; the reply is given back its own afterwards.
    Reply &shared = const_cast<Reply &>(reply);
    const RequestId ownId = reply.requestId();
    for (const auto &[id, sharer] : record.sharers) {
        shared.setRequestId(id);
        if (sharer.reply)
            sharer.reply(shared);
    }
    shared.setRequestId(ownId);
}

void Client::transferCallback(const std::string &value, qint64 transferred, qint64 total)
{
    const auto it = m_consolidations.find(value);
    if (it == m_consolidations.end()) {
        LOG_WARNING(lcHttpClient,
                    "Received consolidated transfer callback without matching consolidation value "
                    "{}!",
                    value);
        return;
    }
    // A copy: a progress callback may abort or consolidate and so change the record.
    std::vector<ProgressCallback> progress;
    for (const auto &[id, sharer] : it->second.sharers)
        progress.push_back(sharer.progress);
    for (const ProgressCallback &callback : progress) {
        if (callback)
            callback(transferred, total);
    }
}

bool Client::abortConsolidated(RequestId id)
{
    for (auto &[value, record] : m_consolidations) {
        if (!record.sharers.contains(id))
            continue;
        if (record.waitingForAbort) {
            LOG_DEBUG(lcHttpClient, "Consolidated request {} is already waiting for abort", id);
            return true;
        }
        if (record.sharers.size() > 1) {
            LOG_DEBUG(lcHttpClient, "Aborting consolidated request {} by {}", record.consolidatedId,
                      id);
        }
        record.waitingForAbort = true;
        // The aborted reply reaches every sharer through the reply handler, which may end
        // this record; nothing of it is used afterwards.
        m_manager->abort(record.consolidatedId);
        return true;
    }
    return false;
}

} // namespace http
