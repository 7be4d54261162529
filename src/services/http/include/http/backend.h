#pragma once

// The transport behind a request manager, and the choice between the two that exist.
// A transport performs exactly one exchange per sendRequest: retries, redirects,
// authorisation and queueing stay in the manager.

#include "http/declarations.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace http {

class Reply;
class Request;

// Owned by its manager, which is its Qt parent too. Calls every function it is given on
// the manager's thread, from the event loop, never from inside sendRequest.
class Backend : public QObject
{
public:
    // One exchange started by sendRequest. After abort or destruction none of its
    // functions is called again.
    class Transaction
    {
    public:
        explicit Transaction(RequestId requestId) : m_requestId(requestId) { }
        virtual ~Transaction();
        virtual void abort() = 0;
        RequestId requestId() const { return m_requestId; }

    private:
        RequestId m_requestId;
    };

    using ResponseHandler = std::function<void(Reply &&)>;

    ~Backend() override;

    // None when the exchange could not be started; then no function is ever called.
    virtual std::unique_ptr<Transaction> sendRequest(const Request &request,
                                                     const ResponseHandler &handler,
                                                     const TransferCallbacks &callbacks)
        = 0;
    virtual void clearConnectionCache(ClearConnectionCacheReason reason) = 0;
    // 50 MiB of disk cache when true, none when false; nothing without a disk cache.
    virtual void enableCache(bool enable) = 0;
    // The configured maximum, not the space in use; 0 without a disk cache.
    virtual quint64 cacheSize() const = 0;
};

// ENABLE_CURL_HTTP_BACKEND decides alone when it is set: any integer other than 0 (decimal,
// or with the C prefixes for hexadecimal and octal) chooses libcurl; none when unset.
std::optional<bool> loadUseCurlBackendFromEnvVar();
// The "Experimental/UseCurlHttpBackend" setting; false when absent or not a boolean.
bool loadUseCurlBackendFromSettings();
// The environment variable or else the setting, asked anew at every call; logs the choice.
bool useCurlBackend();
// The libcurl transport when useCurlBackend() says so, else the one over Qt's network stack,
// built with the cache usage as it is.
std::unique_ptr<Backend> createDefaultBackend(CacheUsage usage);

} // namespace http
