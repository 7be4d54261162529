#pragma once

// A request that the disk cache does not answer, over one libcurl transfer: the body goes
// to the data function as it arrives or stays in the reader within the request's read-buffer
// limit, cacheable GET replies go into the disk cache, and at the end the status, headers
// or transport error go to the completion function.

#include "curl-transfer.h"

#include "http/backend.h"
#include "http/reply.h"

#include <QDateTime>
#include <QNetworkCacheMetaData>
#include <QNetworkDiskCache>
#include <QUrl>

#include <map>
#include <optional>

namespace http::qt {
class NetworkCache;
}

namespace http::curl {

class NetworkManager;
struct TransferOptions;

class CurlReplyReader : public ReplyReader
{
public:
    qint64 bytesAvailable() override { return m_buffer.size(); }
    QByteArray readAll() override;
    QByteArray read(qint64 maxSize) override;
    QByteArray peek(qint64 maxSize) override;
    void append(std::span<const char> chunk) { m_buffer.append(chunk.data(), chunk.size()); }

private:
    QByteArray m_buffer;
};

// Every GET or HEAD that may not use the cache asks the way for a fresh answer too.
std::map<Header, std::string> noCacheHeaders(const Request &request);
// The expiry that cache-control's max-age or else the expires header gives; invalid when
// neither does.
QDateTime cacheExpiry(const ReplyHeaders &headers);
QNetworkCacheMetaData::RawHeaderList rawCacheHeaders(const ReplyHeaders &headers);
Error errorForCurlCode(CURLcode code, bool hasStatus, long sslVerifyResult);

class Transaction final : public Backend::Transaction, private TransferOwner
{
public:
    // Throws TransferError when the transfer cannot be set up.
    Transaction(const Request &request, NetworkManager &networkManager,
                const TransferOptions &options, qt::NetworkCache *cache,
                Backend::ResponseHandler handler, TransferCallbacks callbacks);
    ~Transaction() override;

    void abort() override;

private:
    bool onInboundData(std::span<const char> chunk) override;
    void onProgress(qint64 done, qint64 total) override;
    void onFinished(CURLcode code) override;

    void calculateReplyStatus(CURLcode code);
    void prepareCache();
    std::string text() const;

    std::unique_ptr<CurlTransfer, CurlTransfer::Discard> m_transfer;
    Reply m_reply;
    CurlReplyReader *m_reader;
    Backend::ResponseHandler m_handler;
    std::function<void(ReplyReader &)> m_downloadRead;
    std::function<void(qint64, qint64)> m_progress;
    int m_result = CURLE_OK;
    qint64 m_readBufferLimit;
    qt::NetworkCache *m_cache;
    QUrl m_url;
    bool m_cachePrepared = false;
    QIODevice *m_cacheEntry = nullptr;
    // Expires with this transaction, which the data function may destroy.
    const std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

} // namespace http::curl
