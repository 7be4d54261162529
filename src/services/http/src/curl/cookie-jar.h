#pragma once

// The cookies of one libcurl transport, in memory only: a share handle that passes cookie
// data between its easy handles. Nothing is read from or written to disk, and the cookies go
// with the transport.

#include <curl/curl.h>

#include <memory>

namespace http::curl {

class CookieJar
{
public:
    CookieJar();

    // None when setting it up failed: transfers then run without cookies.
    CURLSH *handle() const { return m_share.get(); }

private:
    struct ShareDeleter
    {
        void operator()(CURLSH *share) const;
    };

    // No lock functions: every easy handle that uses it runs on the transport's thread.
    std::unique_ptr<CURLSH, ShareDeleter> m_share;
};

} // namespace http::curl
