#pragma once

// A request that a fresh disk-cache entry answers: status 200, the stored headers that the
// request layer knows and the stored body, delivered on the next pass of the event loop
// through the same functions a network transaction calls. libcurl is not involved.

#include "http/backend.h"
#include "http/reply.h"

#include <QIODevice>
#include <QNetworkCacheMetaData>
#include <QObject>

#include <memory>

namespace http::curl {

class CacheTransaction final : public Backend::Transaction
{
public:
    CacheTransaction(const Request &request, const QNetworkCacheMetaData &metaData,
                     std::unique_ptr<QIODevice> body, Backend::ResponseHandler handler,
                     TransferCallbacks callbacks);
    ~CacheTransaction() override;

    void abort() override;

    // Lives until the event loop deletes it, after the transaction may have gone.
    class Data : public QObject
    {
    public:
        Data(const Request &request, const QNetworkCacheMetaData &metaData,
             std::unique_ptr<QIODevice> body, Backend::ResponseHandler handler,
             TransferCallbacks callbacks);
        void runCallbacks();

        Reply reply;
        Backend::ResponseHandler handler;
        std::function<void(ReplyReader &)> downloadRead;
        std::function<void(qint64, qint64)> progress;
        bool aborted = false;
    };

private:
    Data *m_data;
};

} // namespace http::curl
