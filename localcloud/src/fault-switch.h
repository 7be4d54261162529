#pragma once

// Faults on purpose, for the tests of clients: the next requests of an account under a path
// get a reply cut off after some bytes, a wrong checksum, a server error, a rate-limit refusal
// or a late answer. Set through a local endpoint with the account's own token, like the event
// trigger, so that a test disturbs only the account it signed in with.

#include "problem.h"

#include "pestd/expected.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace localcloud {

struct Fault
{
    enum class Kind { Cut, Checksum, Status, RateLimit, Delay, Drop };
    Kind kind = Kind::Status;
    // Requests whose path starts with it take the fault.
    QByteArray pathPrefix;
    // Requests that take it before it is gone.
    int count = 1;
    // Cut: the body bytes that go out before the connection closes.
    qint64 bytes = 0;
    // Status: the 5xx sent, and the error id of its problem body ("storage/full" with a 507
    // as the service says when it has no room).
    int status = 503;
    std::string errorId = "fault/injected";
    // RateLimit: the retry-after seconds, and Status: those of a retry-after when asked for.
    qint64 seconds = 2;
    bool retryAfter = false;
    std::chrono::milliseconds delay {0};
};

class FaultSwitch
{
public:
    // Faults open at once for an account; a test that sets more has lost track.
    static constexpr int MaxFaults = 64;

    // The fault that a request body describes ({"kind": "cut", "path": "/sync/v3/files/",
    // "count": 1, "bytes": 100}); "clear" drops the account's faults and gives none.
    static pestd::expected<std::optional<Fault>, Reply> parse(const QJsonObject &body);

    bool add(const QString &accountId, Fault fault);
    void clear(const QString &accountId);
    // Counts the request against the first fault that matches it.
    std::optional<Fault> take(const QString &accountId, QByteArrayView path);

    // The reply that a Status or RateLimit fault gives in place of the call; none for the
    // other kinds, which change the call's own reply (changed()).
    static std::optional<Reply> replacement(const Fault &fault);
    static Reply changed(const Fault &fault, Reply reply);

private:
    struct Open
    {
        QString accountId;
        Fault fault;
    };
    std::vector<Open> m_faults;
};

} // namespace localcloud
