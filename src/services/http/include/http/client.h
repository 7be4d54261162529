#pragma once

// One caller's handle of a request manager: it creates requests stamped with its HTTP
// version, sends and aborts them under its own id, shares identical uploads between callers
// (consolidation) and relays the manager's notifications. Destroying it drops its pending
// requests without replies. Belongs to the manager's thread and must go before it.

#include "http/declarations.h"
#include "http/request.h"

#include "cloudcalls/endpoints.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace http {

class Manager;
class Reply;

class Client : public QObject
{
    Q_OBJECT

public:
    using ReplyCallback = std::function<void(const Reply &)>;
    using ProgressCallback = std::function<void(qint64, qint64)>;

    ~Client() override;

    Request createRequest(RequestMethod method, std::string_view endpoint, AuthMode authMode) const;
    // A call of the cloud's table: its method, and its path with the arguments in its
    // placeholders.
    Request createRequest(const cloudcalls::Endpoint &call, AuthMode authMode,
                          std::initializer_list<std::string_view> arguments = {}) const;
    // The callback gets exactly one reply, possibly before send returns.
    void send(Request request, const ReplyCallback &callback,
              const TransferCallbacks &transferCallbacks = {});
    // PUT and POST requests with the same non-empty value share one upload: while one is in
    // flight, the others wait for its reply and see its progress as their own.
    void consolidateAndSend(Request request, const std::string &value,
                            const ReplyCallback &callback, const ProgressCallback &progress);
    void abort(RequestId id);

    void clearConnectionCache(ClearConnectionCacheReason reason);
    void enableCache(bool enable);
    HttpVersion httpVersion() const { return m_httpVersion; }
    // For requests created from now on.
    void setHttpVersion(HttpVersion version) { m_httpVersion = version; }
    bool networkAvailable() const;
    // Counts the requests of every client of the manager.
    bool hasPendingReplies() const;
    // True for a token and for an expired one, which a refresh can replace.
    bool hasAuthToken() const;

    const QUuid &id() const { return m_id; }

Q_SIGNALS:
    void networkAvailableChanged(bool networkAvailable);
    void hostDelayChanged(QString host, std::chrono::steady_clock::time_point end);
    void hostThrottledChanged(QString host, bool throttled);
    void hostStorageFullChanged(QString host, bool storageFull);

private:
    friend class Manager;
    Client(Manager *manager, const QUuid &id);

    struct Sharer
    {
        ReplyCallback reply;
        ProgressCallback progress;
    };

    struct Consolidation
    {
        RequestId consolidatedId;
        bool waitingForAbort = false;
        // In ascending id order, which is the order the requests were made in.
        std::map<RequestId, Sharer> sharers;
    };

    void consolidationReplyCallback(const std::string &value, const Reply &reply);
    void transferCallback(const std::string &value, qint64 transferred, qint64 total);
    // False when the id shares no consolidated request.
    bool abortConsolidated(RequestId id);

    Manager *m_manager;
    QUuid m_id;
    HttpVersion m_httpVersion = HttpVersion::AllowHttp2;
    std::unordered_map<std::string, Consolidation> m_consolidations;
};

// The request method of a call of the cloud's table.
constexpr RequestMethod requestMethod(cloudcalls::Method method)
{
    switch (method) {
    case cloudcalls::Method::Get:
        return RequestMethod::Get;
    case cloudcalls::Method::Put:
        return RequestMethod::Put;
    case cloudcalls::Method::Post:
        return RequestMethod::Post;
    case cloudcalls::Method::Delete:
        return RequestMethod::Delete;
    }
    return RequestMethod::Get;
}

} // namespace http
