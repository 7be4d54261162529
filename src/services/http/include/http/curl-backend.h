#pragma once

// The transport over libcurl: one multi handle on the thread's event loop for every
// transfer, cookies in memory, an optional disk cache in the format of the Qt transport.

#include "http/backend.h"

#include <QByteArray>
#include <QIODevice>
#include <QNetworkCacheMetaData>

#include <memory>
#include <vector>

namespace http::qt {
class NetworkCache;
}

namespace http::curl {

class NetworkManager;
struct TransferOptions;

// libcurl's global set-up, once per transport: each successful initialisation is matched by
// one clean-up, so transports of other threads keep theirs.
class Initialiser
{
public:
    Initialiser();
    ~Initialiser();
    Initialiser(const Initialiser &) = delete;
    Initialiser &operator=(const Initialiser &) = delete;

    bool initialised() const { return m_initialised; }

private:
    bool m_initialised = false;
};

// Ends the process unless libcurl offers HTTP/2, TLS and thread safety.
void checkFeatures();

struct CacheEntry
{
    QNetworkCacheMetaData metaData;
    std::unique_ptr<QIODevice> body;
};
// A fresh entry of status 200 for a GET or HEAD that may use the cache and asks no range; an
// unusable entry is removed, and so is the entry of a URL that any other method addresses.
CacheEntry lookupCache(qt::NetworkCache *cache, const Request &request);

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

private:
    void setupDiskCache(const QString &location, std::unique_ptr<qt::NetworkCache> cache);

    std::unique_ptr<Initialiser> m_initialiser;
    std::unique_ptr<qt::NetworkCache> m_diskCache;
    QByteArray m_caBundle;
    QByteArray m_caBundleStamp;
    // Bundles read before the file changed: transfers still running hold them, uncopied.
    std::vector<QByteArray> m_retiredCaBundles;
    std::unique_ptr<TransferOptions> m_transferOptions;
    std::unique_ptr<NetworkManager> m_networkManager;
};

} // namespace http::curl
