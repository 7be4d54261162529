/*
 * Answers each request either from the disk cache, when a fresh stored reply exists, or with a new
 * libcurl transfer. The network manager, the CA bundle and the transfer options are made on the
 * first request and shared by later ones. Each later request compares the bundle's stamp and
 * reloads the bundle when it differs. The cache lookup also drops entries that a request has made
 * stale or that have expired. libcurl's global state is set up before the cache and outlives
 * everything else the backend owns.
 */
#include "http/curl-backend.h"

#include "ca-bundle.h"
#include "cache-transaction.h"
#include "curl-transaction.h"
#include "curl-transfer.h"
#include "http-log.h"
#include "log-url.h"
#include "network-manager.h"
#include "transfer-options.h"

#include "http/network-cache.h"
#include "http/request.h"

#include "pestd/assert.h"

#include <curl/curl.h>

#include <QNetworkRequest>

#include <vector>

namespace http::curl {

namespace {

using http::detail::lcHttpCurl;

// 50 * 1024 * 1024 bytes, the limit while the cache is enabled.
constexpr qint64 kCacheSize = 52428800;

std::string_view sslSetName(CURLsslset result)
{
    switch (result) {
    case CURLSSLSET_UNKNOWN_BACKEND:
        return "CURLSSLSET_UNKNOWN_BACKEND";
    case CURLSSLSET_NO_BACKENDS:
        return "CURLSSLSET_NO_BACKENDS";
    default:
        return "";
    }
}

} // namespace

Initialiser::Initialiser()
{
    // Has to come before curl_global_init, which fixes the TLS backend. A late call is only
    // logged; the other failures are fatal.
    const CURLsslset sslset = curl_global_sslset(CURLSSLBACKEND_OPENSSL, nullptr, nullptr);
    if (sslset == CURLSSLSET_TOO_LATE)
        LOG_DEBUG(lcHttpCurl, "Curl ssl backend already set");
    else
        PESTD_ASSERT(sslset == CURLSSLSET_OK, "Failed to set Curl ssl backend: {}",
                     sslSetName(sslset));
    const CURLcode code = curl_global_init(CURL_GLOBAL_ALL);
    // The destructor calls curl_global_cleanup only after a successful init, so the two calls stay
    // paired.
    if (code != CURLE_OK)
        LOG_CRITICAL(lcHttpCurl, "Failed to initialise Curl: {}", codeText(code));
    else
        m_initialised = true;
    checkFeatures();
}

Initialiser::~Initialiser()
{
    if (m_initialised)
        curl_global_cleanup();
}

void checkFeatures()
{
    const curl_version_info_data *info = curl_version_info(CURLVERSION_NOW);
    // Collects every absent feature first, so that one failure message names them all.
    std::vector<std::string> missing;
    for (const char *wanted : {"HTTP2", "SSL", "threadsafe"}) {
        bool found = false;
        for (const char *const *name = info->feature_names; name && *name; ++name)
            found = found || std::string_view(*name) == wanted;
        if (!found)
            missing.push_back(fmt::format("\"{}\"", wanted));
    }
    PESTD_ASSERT(missing.empty(), "Curl is missing required features: [{}]",
                 fmt::join(missing, ", "));
}

// An entry with invalid metadata means a miss, and sendRequest tests just that. Entries that can
// no longer be served are removed on the way.
CacheEntry lookupCache(qt::NetworkCache *cache, const Request &request)
{
    if (!cache)
        return {};
    const QUrl &url = request.url();
    if (request.method() != RequestMethod::Get && request.method() != RequestMethod::Head) {
        // A change of the resource makes its stored GET reply stale.
        cache->remove(url);
        return {};
    }
    // The stored reply is a whole body, so it cannot answer a range request. The entry stays for
    // later requests.
    if (!request.useCache() || request.hasHeader(Header::range))
        return {};
    QNetworkCacheMetaData metaData = cache->metaData(url);
    if (!metaData.isValid())
        return {};
    const QVariant status = metaData.attributes().value(QNetworkRequest::HttpStatusCodeAttribute);
    if (!metaData.saveToDisk() || !status.isValid() || status.toInt() != 200) {
        cache->remove(url);
        return {};
    }
    const QDateTime expiry = metaData.expirationDate();
    // Whole seconds toward zero: an entry that expired less than a second ago still serves.
    const qint64 seconds
        = expiry.isValid() ? QDateTime::currentDateTimeUtc().msecsTo(expiry) / 1000 : -1;
    // Expired 900 ms ago gives -900 / 1000 = 0 and is served; 1500 ms ago gives -1 and is removed.
    if (!expiry.isValid() || seconds < 0) {
        cache->remove(url);
        return {};
    }
    return {metaData, std::unique_ptr<QIODevice>(cache->data(url))};
}

Backend::Backend(CacheUsage usage) : m_initialiser(std::make_unique<Initialiser>())
{
    if (usage == CacheUsage::DiskCache)
        setupDiskCache(qt::getCacheLocation(), std::make_unique<qt::NetworkCache>());
}

// The order matters: the manager goes before the options, the options before the bundle their
// caBundle view points into, and libcurl's global cleanup comes last.
Backend::~Backend()
{
    m_networkManager.reset();
    m_transferOptions.reset();
    m_caBundle.clear();
    m_diskCache.reset();
    m_initialiser.reset();
}

void Backend::setupDiskCache(const QString &location, std::unique_ptr<qt::NetworkCache> cache)
{
    LOG_DEBUG(lcHttpCurl, "Setting up network disk cache at {}", location);
    m_diskCache = std::move(cache);
    m_diskCache->setCacheDirectory(location);
    enableCache(true);
}

// Disabling sets the limit to 0 but keeps the cache object, so a later call can enable it again.
void Backend::enableCache(bool enable)
{
    if (m_diskCache)
        m_diskCache->setMaximumCacheSize(enable ? kCacheSize : 0);
}

// The configured limit, not the bytes in use; 0 without a cache.
quint64 Backend::cacheSize() const
{
    return m_diskCache ? static_cast<quint64>(m_diskCache->maximumCacheSize()) : 0;
}

void Backend::clearConnectionCache(ClearConnectionCacheReason reason)
{
    if (!m_networkManager)
        return;
    switch (reason) {
    case ClearConnectionCacheReason::NetworkConnectivityChange:
    case ClearConnectionCacheReason::HttpVersionChange:
        LOG_DEBUG(lcHttpCurl, "Clearing connection cache ({})", reason);
        m_networkManager->clearConnectionCache();
        break;
    case ClearConnectionCacheReason::Cleanup:
        LOG_DEBUG(lcHttpCurl, "Ignoring clear connection cache ({})", reason);
        break;
    }
}

std::unique_ptr<http::Backend::Transaction> Backend::sendRequest(const Request &request,
                                                                 const ResponseHandler &handler,
                                                                 const TransferCallbacks &callbacks)
{
    LOG_DEBUG(lcHttpCurl, "Sending request\n{}", request);
    if (!m_networkManager) {
        m_networkManager = std::make_unique<NetworkManager>(
            &CurlTransfer::onTransferDone,
            static_cast<std::string (*)(CurlHandle)>(&CurlTransfer::label));
        // Read before the bundle is loaded: if the configuration changes in between, the next
        // request sees another stamp and loads again.
        m_caBundleStamp = http::detail::configuredCaBundleStamp();
        m_caBundle = loadCaBundle();
        m_transferOptions = makeTransferOptions(
            std::string_view(m_caBundle.constData(), static_cast<std::size_t>(m_caBundle.size())));
    } else if (QByteArray stamp = http::detail::configuredCaBundleStamp();
               stamp != m_caBundleStamp) {
        m_caBundleStamp = std::move(stamp);
        // The old bytes are kept, as views of them may still be in use. Moving a QByteArray leaves
        // its buffer at the same address.
        m_retiredCaBundles.push_back(std::move(m_caBundle));
        m_caBundle = loadCaBundle();
        m_transferOptions->caBundle
            = std::string_view(m_caBundle.constData(), static_cast<std::size_t>(m_caBundle.size()));
    }
    CacheEntry entry = lookupCache(m_diskCache.get(), request);
    if (entry.metaData.isValid()) {
        LOG_DEBUG(lcHttpCurl, "{}: Cache hit for {}", request.id(),
                  http::detail::loggableUrl(request.url()));
        return std::make_unique<CacheTransaction>(request, entry.metaData, std::move(entry.body),
                                                  handler, callbacks);
    }
    // A transfer that cannot be set up yields null, so the caller has to test the result.
    try {
        return std::make_unique<curl::Transaction>(request, *m_networkManager, *m_transferOptions,
                                                   request.useCache() ? m_diskCache.get() : nullptr,
                                                   handler, callbacks);
    } catch (const TransferError &error) {
        LOG_CRITICAL(lcHttpCurl, "{}: Failed to create transaction: {}", request.id(),
                     error.what());
        return nullptr;
    }
}

} // namespace http::curl
