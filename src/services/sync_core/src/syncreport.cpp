/*
 * Gathers messages about the course of a sync and sends them to the cloud as one JSON report. A
 * message first has its detail cleaned of paths and credentials, then passes a rate limiter that
 * counts repeats per type and path, and finally joins a queue of bounded length. Sending empties
 * the queue at once but keeps the limiter's unexpired counts, so limits span several reports. The
 * base path has to be set before messages are logged, or paths in the library are not shortened
 * relative to it.
 */
#include "sync_core/syncreport.h"

#include "sync-log.h"

#include "http/client.h"
#include "http/reply.h"
#include "http/request.h"
#include "pestd/assert.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>

namespace qzsync {

std::string toString(const SyncReport::Type &type)
{
    if (const auto *error = std::get_if<SyncReport::ErrorType>(&type))
        return fmt::format("syncerror:{:s}", *error);
    return fmt::format("syncinfo:{:s}", std::get<SyncReport::InfoType>(type));
}

std::string toString(const SyncReport::Msg &msg)
{
    return fmt::format("Message(type={}, path={}, time={}, details={:?})", toString(msg.type),
                       msg.path, msg.time, msg.detail.toStdString());
}

SyncReport::RateLimiter::RateLimiter(Config config)
    : m_config(std::move(config)), m_clock([] { return std::chrono::steady_clock::now(); })
{ }

// A window starts with the first message of its key and is not moved by later ones. With a limit
// of 3600 s, a key first seen at 0 s is forgotten by the first purge after 3600 s, however recent
// its last message is.
void SyncReport::RateLimiter::purge()
{
    const auto oldest = m_clock() - m_config.limitWindow;
    for (auto it = m_history.begin(); it != m_history.end();) {
        if (it->second.windowStart < oldest) {
            if (it->second.count > m_config.maxReportsPerEntry) {
                LOG_INFO(lcSyncReport, "Rate limit expired for [{}, {}]", toString(it->first.first),
                         it->first.second);
            }
            it = m_history.erase(it);
        } else {
            ++it;
        }
    }
}

// Scans the whole history, since the map is ordered by key and not by age. On an empty history
// begin() equals end() and nothing is erased.
void SyncReport::RateLimiter::discardOldestReport()
{
    auto oldest = m_history.begin();
    for (auto it = m_history.begin(); it != m_history.end(); ++it) {
        if (it->second.windowStart < oldest->second.windowStart)
            oldest = it;
    }
    if (oldest == m_history.end())
        return;
    LOG_DEBUG(lcSyncReport, "Rate limit report history size exceeded. Discaring entry [{}, {}]",
              toString(oldest->first.first), oldest->first.second);
    m_history.erase(oldest);
}

// Returns whether the message may be logged. Exempt types and paths leave before the history is
// touched, so they neither count nor take up an entry. Expired windows are purged before the
// lookup, so that an old count cannot refuse a new message.
bool SyncReport::RateLimiter::add(const Msg &msg)
{
    for (const Type &type : m_config.exemptTypes) {
        if (type == msg.type)
            return true;
    }
    for (const QByteArray &path : m_config.exemptPaths) {
        if (path == msg.path.data())
            return true;
    }
    purge();
    const auto now = m_clock();
    Key key {msg.type, msg.path};
    auto found = m_history.find(key);
    if (found == m_history.end()) {
        m_history.emplace(std::move(key), RateLimitEntry {1, now});
        // With a maximum of 500, the 501st key pushes out the one with the oldest window. That key
        // loses its count and starts again at 1 when it next appears.
        if (m_history.size() > m_config.maxEntries)
            discardOldestReport();
        return true;
    }
    RateLimitEntry &entry = found->second;
    // Refused messages are counted too, which lets purge() tell which keys went over the limit.
    // With a maximum of 3, the third message passes and the fourth is refused.
    ++entry.count;
    if (entry.count > m_config.maxReportsPerEntry) {
        const auto seconds
            = std::chrono::duration_cast<std::chrono::seconds>(now - entry.windowStart).count();
        LOG_WARNING(lcSyncReport,
                    "Rate limit reached for [{}, {}] ({} msg in last {}s), unable to log {}",
                    toString(msg.type), msg.path, entry.count, seconds, toString(msg));
        return false;
    }
    return true;
}

SyncReport::SyncReport(http::Client *client, Config config) : m_client(client)
{
    PESTD_ASSERT(config.maxReportsPerEntry > 0, "config.maxReportsPerEntry > 0");
    PESTD_ASSERT(config.maxEntries > 0, "config.maxEntries > 0");
    PESTD_ASSERT(config.limitWindow.count() > 0, "config.limitWindow.count() > 0");
    m_limiter = std::make_unique<RateLimiter>(std::move(config));
}

SyncReport::Config SyncReport::engineConfig()
{
    Config config;
    config.maxReportsPerEntry = 3;
    config.maxEntries = 500;
    config.limitWindow = std::chrono::seconds(3600);
    config.exemptPaths = {QByteArray(".tree"), QByteArray(".")};
    config.exemptTypes = {ErrorType::SchemaDowngrade, InfoType::SchemaVersionUpgraded,
                          InfoType::SchemaVersionUpgradeFailed};
    return config;
}

// The order of the steps matters. The base path with its slash goes first, so "/data/lib/a/b.pdf"
// becomes "a/b.pdf"; only a bare "/data/lib" is left to become "<library>". The rule for other
// absolute paths comes after both known folders, as it would otherwise strip them: "read
// /var/tmp/x.log" becomes "read x.log".
QString SyncReport::cleanDetail(const QString &detail, const QString &basePath)
{
    QString clean = detail;
    // The library's own files are named relative to it, as the message's path is.
    if (!basePath.isEmpty()) {
        QString base = basePath;
        if (!base.endsWith(u'/'))
            base += u'/';
        clean.replace(base, QString());
        base.chop(1);
        clean.replace(base, QStringLiteral("<library>"));
    }
    const QString home = QDir::homePath();
    // A home of "/" would turn each slash into a tilde.
    if (home.size() > 1)
        clean.replace(home, QStringLiteral("~"));
    // A header's value runs to the end of its line; a token is one word.
    static const QRegularExpression header(
        QStringLiteral("(authorization|cookie|set-cookie)(\\s*[:=]\\s*)[^\\r\\n]*"),
        QRegularExpression::CaseInsensitiveOption);
    clean.replace(header, QStringLiteral("\\1\\2<removed>"));
    static const QRegularExpression token(
        QStringLiteral("(bearer|token)([\\s:=]+)(?!<removed>)\\S+"),
        QRegularExpression::CaseInsensitiveOption);
    clean.replace(token, QStringLiteral("\\1\\2<removed>"));
    // Any other absolute path keeps only its file name.
    static const QRegularExpression absolute(QStringLiteral("(^|[\\s'\"(=])/(?:[^\\s'\"/]+/)+"));
    clean.replace(absolute, QStringLiteral("\\1"));
    const QString user = qEnvironmentVariable("USER");
    // Shorter names occur inside ordinary words: "al" would turn "value" into "v<user>ue". The
    // test also covers an unset variable.
    if (user.size() >= 3)
        clean.replace(user, QStringLiteral("<user>"));
    return clean;
}

// True means that the message was queued. Cleaning comes first, so the log lines below show the
// cleaned text as well. The limiter is asked before the queue's length is checked, so a message
// dropped for a full queue has still been counted.
bool SyncReport::logReport(Msg msg)
{
    msg.detail = cleanDetail(msg.detail, m_basePath);
    if (!m_enabled) {
        LOG_DEBUG(lcSyncReport, "Sync reporter is disabled, skipping log of {}", toString(msg));
        return false;
    }
    if (!m_limiter->add(msg))
        return false;
    if (m_messages.size() < kMaxMessages) {
        LOG_DEBUG(lcSyncReport, "log report {}", toString(msg));
        m_messages.push_back(std::move(msg));
        return true;
    }
    LOG_WARNING(lcSyncReport, "Message limit reached, unable to log {}", toString(msg));
    return false;
}

void SyncReport::sendReports(const ReportInfo &info)
{
    if (m_messages.empty()) {
        LOG_DEBUG(lcSyncReport, "No error messages to send");
        return;
    }
    const QString reportId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    LOG_INFO(lcSyncReport, "Sending {} error messages with report id: {}", m_messages.size(),
             reportId);

    QJsonArray messages;
    for (const Msg &msg : m_messages) {
        messages.append(QJsonObject {
            {"detail", msg.detail},
            {"path", QString::fromUtf8(msg.path.data())},
            {"time", msg.time},
            {"type", QString::fromStdString(toString(msg.type))},
        });
    }
    const QJsonObject body {
        {"currentGeneration", info.currentGeneration},
        {"id", reportId},
        {"lastSyncTime", info.lastSyncTime},
        {"loadedGeneration", info.loadedGeneration},
        {"loadedTreeVersion", info.loadedTreeVersion},
        {"messages", messages},
        {"minimalSync", info.minimalSync},
        {"result", QString::fromStdString(fmt::format("{:s}", info.result))},
        {"schemaVersion", info.schemaVersion},
    };
    if (m_client != nullptr) {
        http::Request request
            = m_client->createRequest(cloudcalls::syncReport, http::AuthMode::Token);
        request.setJsonPayload(body, QJsonDocument::Indented);
        // Read now because the request is moved away in the next call.
        const http::RequestId requestId = request.id();
        m_client->send(std::move(request), [this, reportId](const http::Reply &reply) {
            if (reply.isSuccess()) {
                LOG_DEBUG(lcSyncReport, "Report sent successfully: {} report id:{}",
                          reply.requestId(), reportId);
            } else if (reply.isError()) {
                LOG_WARNING(lcSyncReport, "Error when sending report:{} id:{}",
                            http::formatOptionalStatus(reply.statusCode()), reportId);
                // HTTP 410 means that the resource is gone for good, so reporting is switched off;
                // other errors are only logged.
                if (reply.statusCode() == 410) {
                    LOG_WARNING(lcSyncReport, "Disabling sync reporting");
                    setEnabled(false);
                }
            }
        });
        LOG_DEBUG(lcSyncReport, "Sent report with request id: {}", requestId);
    }
    // The body already holds copies, so the queue is emptied without waiting for the reply, and
    // also when there is no client. A failed report is not sent again.
    m_messages.clear();
    m_limiter->purge();
}

void SyncReport::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    LOG_DEBUG(lcSyncReport, "Change enable state to {}", enabled);
    // Switching off discards queued messages, but purge() drops only expired windows, so current
    // counts still apply after switching on again.
    if (!enabled) {
        m_messages.clear();
        m_limiter->purge();
    }
    m_enabled = enabled;
}

} // namespace qzsync
