#include "http/qt-backend.h"

#include "ca-bundle.h"
#include "http-log.h"
#include "http/cloud-addresses.h"
#include "qt-transaction.h"

#include "http/network-cache.h"

#include "filesystem/file-system.h"
#include "filesystem/file.h"
#include "pestd/assert.h"

#include <QSslConfiguration>

namespace http::qt {

namespace {

using detail::lcHttpQt;

constexpr int kIdleConnectionSeconds = 5;
constexpr qint64 kCacheSize = 52428800;

// The network reply of an ended exchange waits for its deferred deletion with a pointer to
// its body: the multipart goes after it, on the same pass of the event loop.
std::shared_ptr<QHttpMultiPart> makeSharedMultiPart()
{
    return std::shared_ptr<QHttpMultiPart>(
        new QHttpMultiPart(QHttpMultiPart::FormDataType),
        [](QHttpMultiPart *multiPart) { multiPart->deleteLater(); });
}

} // namespace

Backend::Backend(CacheUsage usage)
{
    m_networkAccessManager.setParent(this);
    // Each transaction watches for a stall itself (see StallWatch): Qt's transfer timeout
    // counts the wait for an upload's answer as a stall.
    m_networkAccessManager.setTransferTimeout(0);
    m_networkAccessManager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_caBundleStamp = detail::configuredCaBundleStamp();
    setCaCertificates(configuredCaCertificates());
    if (usage == CacheUsage::DiskCache)
        setupDiskCache(getCacheLocation(), std::make_unique<NetworkCache>());
}

Backend::~Backend() = default;

void Backend::setupDiskCache(const QString &location, std::unique_ptr<QNetworkDiskCache> cache)
{
    LOG_DEBUG(lcHttpQt, "Setting up network disk cache at {}", location);
    cache->setCacheDirectory(location);
    m_networkAccessManager.setCache(cache.release());
    enableCache(true);
}

std::unique_ptr<Backend::Transaction> Backend::sendRequest(const Request &request,
                                                           const ResponseHandler &handler,
                                                           const TransferCallbacks &callbacks)
{
    LOG_DEBUG(lcHttpQt, "Sending request\n{}", request);
    std::shared_ptr<void> payloadHolder;
    NetworkBody body = QByteArray();
    switch (request.payloadKind()) {
    case 1:
        body = request.payloadBytes();
        break;
    case 2: {
        const std::shared_ptr<File> &file = request.payloadFile();
        if (file) {
            std::shared_ptr<QFile> device = file->device();
            if (!file->seek(0)) {
                LOG_CRITICAL(lcHttpQt,
                             "Failed to seek() to the start of the file. The upload "
                             "is unlikely to succeed");
            }
            body = static_cast<QIODevice *>(device.get());
            payloadHolder = std::move(device);
        }
        break;
    }
    case 3: {
        std::shared_ptr<QHttpMultiPart> multiPart = buildMultiPart(*request.payloadMultiPart());
        body = multiPart.get();
        payloadHolder = std::move(multiPart);
        break;
    }
    default:
        break;
    }
    QNetworkRequest networkRequest = createQNetworkRequest(request);
    if (QByteArray stamp = detail::configuredCaBundleStamp(); stamp != m_caBundleStamp) {
        m_caBundleStamp = std::move(stamp);
        setCaCertificates(configuredCaCertificates());
    }
    if (m_sslConfiguration)
        networkRequest.setSslConfiguration(*m_sslConfiguration);
    const RequestMethod method = request.method();
    const qint64 readBufferSize = request.readBufferSize();
    QNetworkReply *networkReply = send(networkRequest, method, readBufferSize, body);
    if (!networkReply) {
        LOG_WARNING(lcHttpQt, "Failed to create QNetworkReply for request {}", request);
        return nullptr;
    }
    // A request that may be repeated, with a body that can be read again from its start.
    qt::Transaction::SendAgain sendAgain;
    if ((method == RequestMethod::Get || method == RequestMethod::Put
         || method == RequestMethod::Delete || method == RequestMethod::Head)
        && !std::holds_alternative<QHttpMultiPart *>(body)) {
        // The body's device lives in the transaction's payload holder, as long as this. Only
        // what a second send reads is kept: a copy of the whole request was a part of every
        // request's cost, and nearly none is sent again.
        sendAgain = [backend = QPointer<Backend>(this), networkRequest, method, readBufferSize,
                     body]() -> QNetworkReply * {
            if (!backend)
                return nullptr;
            if (QIODevice *const *device = std::get_if<QIODevice *>(&body);
                device && !(*device)->seek(0))
                return nullptr;
            return backend->send(networkRequest, method, readBufferSize, body);
        };
    }
    return std::make_unique<qt::Transaction>(networkReply, request, std::move(payloadHolder),
                                             std::move(sendAgain), handler, callbacks);
}

void Backend::setCaCertificates(QList<QSslCertificate> certificates)
{
    m_caCertificates = std::move(certificates);
    m_sslConfiguration.reset();
    if (m_caCertificates.isEmpty())
        return;
    // Built once for every request: a configuration of its own for each request was a copy
    // of the default one and of the authorities every time.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(m_caCertificates);
    m_sslConfiguration = std::move(configuration);
}

QNetworkReply *Backend::send(const QNetworkRequest &networkRequest, RequestMethod method,
                             qint64 readBufferSize, const NetworkBody &body)
{
    QNetworkReply *networkReply
        = sendNetworkRequest(m_networkAccessManager, networkRequest, method, body);
    if (!networkReply)
        return nullptr;
    networkReply->setReadBufferSize(readBufferSize);
    ++m_liveReplies;
    connect(networkReply, &QObject::destroyed, this, &Backend::onReplyDestroyed);
    return networkReply;
}

void Backend::clearConnectionCache(ClearConnectionCacheReason reason)
{
    switch (reason) {
    case ClearConnectionCacheReason::NetworkConnectivityChange:
    case ClearConnectionCacheReason::Cleanup:
        // Dropping the connections stops the network access manager's thread and waits up to
        // 5 s for it; a reply of this thread that the network thread is signalling meanwhile
        // (the end of a handshake is a blocking call into this thread) holds it for all that
        // time and is never answered. So the connections go once no reply is left.
        if (m_liveReplies > 0) {
            LOG_DEBUG(lcHttpQt, "Clearing connection cache ({}) once {} replies have ended", reason,
                      m_liveReplies);
            m_clearPending = true;
            break;
        }
        LOG_DEBUG(lcHttpQt, "Clearing connection cache ({})", reason);
        m_clearPending = false;
        m_networkAccessManager.clearConnectionCache();
        break;
    case ClearConnectionCacheReason::HttpVersionChange:
        LOG_DEBUG(lcHttpQt, "Ignoring clear connection cache ({})", reason);
        break;
    }
}

void Backend::onReplyDestroyed()
{
    --m_liveReplies;
    // Not from inside the reply's destruction: the network access manager is still handling
    // it.
    if (m_liveReplies == 0 && m_clearPending)
        QMetaObject::invokeMethod(this, &Backend::clearWhenNoReplies, Qt::QueuedConnection);
}

void Backend::clearWhenNoReplies()
{
    if (m_liveReplies > 0 || !m_clearPending)
        return;
    LOG_DEBUG(lcHttpQt, "Clearing connection cache now that no reply is left");
    m_clearPending = false;
    m_networkAccessManager.clearConnectionCache();
}

void Backend::enableCache(bool enable)
{
    if (auto *cache = qobject_cast<QNetworkDiskCache *>(m_networkAccessManager.cache()))
        cache->setMaximumCacheSize(enable ? kCacheSize : 0);
}

quint64 Backend::cacheSize() const
{
    if (auto *cache = qobject_cast<QNetworkDiskCache *>(m_networkAccessManager.cache()))
        return static_cast<quint64>(cache->maximumCacheSize());
    return 0;
}

QNetworkReply *sendNetworkRequest(QNetworkAccessManager &manager,
                                  const QNetworkRequest &networkRequest, RequestMethod method,
                                  const NetworkBody &body)
{
    return std::visit(
        [&](const auto &value) -> QNetworkReply * {
            switch (method) {
            case RequestMethod::Get:
                return manager.get(networkRequest);
            case RequestMethod::Put:
                return manager.put(networkRequest, value);
            case RequestMethod::Post:
                return manager.post(networkRequest, value);
            case RequestMethod::Delete:
                return manager.deleteResource(networkRequest);
            case RequestMethod::Head:
                return manager.head(networkRequest);
            case RequestMethod::Patch:
                return manager.sendCustomRequest(networkRequest, "PATCH", value);
            }
            PESTD_ASSERT(false, "illegal payload method {}", static_cast<int>(method));
            return nullptr;
        },
        body);
}

QNetworkRequest createQNetworkRequest(const Request &request)
{
    QNetworkRequest networkRequest(request.url());
    switch (request.httpVersion()) {
    case HttpVersion::AllowHttp2:
        networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, true);
        break;
    case HttpVersion::Http2Disabled:
        networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        break;
    }
    networkRequest.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute,
                                kIdleConnectionSeconds);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, request.useCache());
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                                request.useCache() ? QNetworkRequest::PreferNetwork
                                                   : QNetworkRequest::AlwaysNetwork);
    for (const auto &[header, value] : request.headers())
        networkRequest.setRawHeader(toQByteArray(header), QByteArray::fromStdString(value));
    return networkRequest;
}

std::shared_ptr<QHttpMultiPart> buildMultiPart(const MultiPart &multiPart)
{
    std::shared_ptr<QHttpMultiPart> result = makeSharedMultiPart();
    for (const MultiPart::Part &part : multiPart.parts)
        result->append(buildPart(part));
    return result;
}

QHttpPart buildPart(const MultiPart::Part &part)
{
    QHttpPart httpPart;
    std::string disposition = fmt::format("form-data; name=\"{}\"", part.name);
    if (const auto *bytes = std::get_if<std::string>(&part.body)) {
        httpPart.setBody(QByteArray::fromStdString(*bytes));
    } else {
        const auto &fileBody = std::get<MultiPart::FileBody>(part.body);
        if (fileBody.file) {
            const std::shared_ptr<QFile> device = fileBody.file->device();
            if (!device || !device->seek(0))
                LOG_CRITICAL(lcHttpQt, "Failed to seek() to the start of the file in buildPart");
            httpPart.setBodyDevice(device.get());
            httpPart.setRawHeader(
                "content-length",
                QByteArray::number(FileSystem::instance().size(fileBody.file->fileName())));
        }
        disposition += fmt::format("; filename=\"{}\"", fileBody.fileName);
    }
    httpPart.setRawHeader("content-disposition", QByteArray::fromStdString(disposition));
    if (part.contentType)
        httpPart.setRawHeader("content-type", QByteArray::fromStdString(*part.contentType));
    return httpPart;
}

} // namespace http::qt
