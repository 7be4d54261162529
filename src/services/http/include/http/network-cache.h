#pragma once

// The disk cache of both transports, in Qt's disk cache format: only responses whose
// cache-control allows it are stored, and never with the rate-limit headers of the moment.

#include <QNetworkCacheMetaData>
#include <QNetworkDiskCache>
#include <QString>

namespace http::qt {

// The per-application writable cache location followed by "/http"; the same for every
// transport of the process.
QString getCacheLocation();

// Whether one response header allows storing the response: a cache-control value with a
// "max-age=", "private" or "public" piece and no "max-age=0" or "no-store" piece. The name
// is compared without case, the pieces byte for byte.
bool isCacheable(const QNetworkCacheMetaData::RawHeader &header);

class NetworkCache : public QNetworkDiskCache
{
public:
    NetworkCache() = default;

    QIODevice *prepare(const QNetworkCacheMetaData &metaData) override;
    void insert(QIODevice *device) override;
};

} // namespace http::qt
