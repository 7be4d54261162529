#include "http/network-cache.h"

#include "http-log.h"
#include "log-url.h"

#include <QIODevice>
#include <QStandardPaths>
#include <QVariant>

#include <algorithm>

namespace http::qt {

namespace {

using detail::lcHttpQtCache;

// Limits of the moment: a stored copy must not make a later reader wait or count.
bool isRateLimitHeader(const QByteArray &name)
{
    return name == "retry-after" || name == "x-ratelimit-limit" || name == "x-ratelimit-remaining";
}

} // namespace

QString getCacheLocation()
{
    return QStringLiteral("%1/http").arg(
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}

bool isCacheable(const QNetworkCacheMetaData::RawHeader &header)
{
    if (header.first.compare("cache-control", Qt::CaseInsensitive) != 0)
        return false;
    const QList<QByteArray> pieces = header.second.split(',');
    // Refusals first: "private, no-store" is not stored.
    for (const QByteArray &piece : pieces) {
        if (piece.contains("max-age=0") || piece.contains("no-store"))
            return false;
    }
    return std::any_of(pieces.begin(), pieces.end(), [](const QByteArray &piece) {
        return piece.contains("max-age=") || piece.contains("private") || piece.contains("public");
    });
}

QIODevice *NetworkCache::prepare(const QNetworkCacheMetaData &metaData)
{
    if (!metaData.isValid()) {
        LOG_WARNING(lcHttpQtCache, "invalid metaData, aborting");
        return nullptr;
    }
    const QNetworkCacheMetaData::RawHeaderList headers = metaData.rawHeaders();
    if (std::none_of(headers.begin(), headers.end(), &isCacheable)) {
        LOG_DEBUG(lcHttpQtCache, "no cache-control for {}, aborting",
                  detail::loggableUrl(metaData.url()));
        remove(metaData.url());
        return nullptr;
    }
    LOG_DEBUG(lcHttpQtCache, "preparing cache for {}", detail::loggableUrl(metaData.url()));
    QNetworkCacheMetaData stored = metaData;
    QNetworkCacheMetaData::RawHeaderList kept;
    std::copy_if(headers.begin(), headers.end(), std::back_inserter(kept),
                 [](const QNetworkCacheMetaData::RawHeader &header) {
                     return !isRateLimitHeader(header.first);
                 });
    stored.setRawHeaders(kept);
    QIODevice *device = QNetworkDiskCache::prepare(stored);
    if (!device) {
        LOG_WARNING(lcHttpQtCache, "Oh no! Failed to prepare() disk cache");
        return nullptr;
    }
    device->setProperty("urlPath", metaData.url().path(QUrl::FullyDecoded));
    return device;
}

void NetworkCache::insert(QIODevice *device)
{
    LOG_DEBUG(lcHttpQtCache, "inserting to cache for {}", device->property("urlPath").toString());
    QNetworkDiskCache::insert(device);
}

} // namespace http::qt
