#pragma once

// The transport over Qt's network stack, and the default one: a network access manager set
// up once (30 s without data ends an exchange, redirects are the request manager's, an
// optional disk cache) through which each request goes out as one network request.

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

private:
    QNetworkReply *send(const QNetworkRequest &networkRequest, RequestMethod method,
                        qint64 readBufferSize, const NetworkBody &body);
    void setCaCertificates(QList<QSslCertificate> certificates);
    void setupDiskCache(const QString &location, std::unique_ptr<QNetworkDiskCache> cache);
    void onReplyDestroyed();
    void clearWhenNoReplies();

    // Declared before the network access manager, whose replies leave as it goes.
    int m_liveReplies = 0;
    bool m_clearPending = false;
    QNetworkAccessManager m_networkAccessManager;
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
