#pragma once

// The transport over Qt's network stack, and the default one: a network access manager set
// up once (30 s without data ends an exchange, redirects are the request manager's, an
// optional disk cache) through which each request goes out as one network request. Qt opens
// at most 6 HTTP/1.1 connections to a host for one network access manager and queues the
// rest, so requests beyond that to one host go out through further managers set up the
// same way, sharing the first one's cookies: as many are on the wire as the caller runs.

#include "http/backend.h"
#include "http/request.h"

#include <QHttpMultiPart>
#include <QHttpPart>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace http::qt {

using NetworkBody = std::variant<QByteArray, QIODevice *, QHttpMultiPart *>;

class Backend : public http::Backend
{
public:
    explicit Backend(CacheUsage usage);
    ~Backend() override;

    std::unique_ptr<Transaction> sendRequest(const Request &request, const ResponseHandler &handler,
                                             const TransferCallbacks &callbacks) override;
    void clearConnectionCache(ClearConnectionCacheReason reason) override;
    void enableCache(bool enable) override;
    quint64 cacheSize() const override;

    const QNetworkAccessManager &networkAccessManager() const { return m_networkAccessManager; }

    // The managers set up so far; the first is networkAccessManager().
    int networkAccessManagerCount() const { return int(m_loads.size()); }

private:
    // Requests in flight through one manager, by host.
    struct Load
    {
        struct Host
        {
            QString scheme;
            QString name;
            int port = -1;
            int replies = 0;
        };
        std::vector<Host> hosts;
        size_t hostOf(const QUrl &url);
    };

    QNetworkReply *send(const QNetworkRequest &networkRequest, RequestMethod method,
                        qint64 readBufferSize, const NetworkBody &body, bool useCache);
    struct Lane
    {
        int manager = 0;
        size_t host = 0;
    };

    // The manager that has a connection free for the URL's host (the first, whose disk cache
    // the request may use, for a request that uses one), and the host's entry in its load.
    Lane chooseManager(const QUrl &url, bool useCache);
    QNetworkAccessManager &manager(int index);
    void configure(QNetworkAccessManager &manager);
    void setCaCertificates(QList<QSslCertificate> certificates);
    void setupDiskCache(const QString &location, std::unique_ptr<QNetworkDiskCache> cache);
    void onReplyDestroyed(size_t manager, size_t host);
    void clearWhenNoReplies();
    void clearAllConnections();

    // Declared before the network access managers, whose replies leave as they go.
    int m_liveReplies = 0;
    bool m_clearPending = false;
    std::vector<Load> m_loads;
    QNetworkAccessManager m_networkAccessManager;
    // The managers after the first, made when a request finds every earlier one's
    // connections to its host taken.
    std::vector<std::unique_ptr<QNetworkAccessManager>> m_moreManagers;
    // The authorities of the configured bundle, which replace the system's; empty for the
    // system's store. Read again when the file changed since (its stamp).
    QList<QSslCertificate> m_caCertificates;
    // The TLS configuration of every request while there are such authorities.
    std::optional<QSslConfiguration> m_sslConfiguration;
    QByteArray m_caBundleStamp;
};

QNetworkRequest createQNetworkRequest(const Request &request);
// Null when the network stack refused the request. DELETE sends no body.
QNetworkReply *sendNetworkRequest(QNetworkAccessManager &manager,
                                  const QNetworkRequest &networkRequest, RequestMethod method,
                                  const NetworkBody &body);
std::shared_ptr<QHttpMultiPart> buildMultiPart(const MultiPart &multiPart);
QHttpPart buildPart(const MultiPart::Part &part);

} // namespace http::qt
