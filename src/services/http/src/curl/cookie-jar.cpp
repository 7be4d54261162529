/*
 * Sets up a libcurl share handle through which the transfers attached to it use one set of
 * cookies. A failed setup is logged and leaves the handle null.
 */
#include "cookie-jar.h"

#include "curl-options.h"
#include "http-log.h"

namespace http::curl {

using http::detail::lcHttpCurl;

void CookieJar::ShareDeleter::operator()(CURLSH *share) const
{
    // libcurl refuses the cleanup while an easy handle still uses the share, so those must be
    // detached or cleaned up first.
    const CURLSHcode code = curl_share_cleanup(share);
    if (code != CURLSHE_OK)
        LOG_CRITICAL(lcHttpCurl, "Error with curl_share_cleanup(): {}", codeText(code));
}

CookieJar::CookieJar()
{
    m_share.reset(curl_share_init());
    if (!m_share) {
        LOG_CRITICAL(lcHttpCurl, "Error with curl_share_init(): Cookie handling will not work");
        return;
    }
    const CURLSHcode code
        = curl_share_setopt(m_share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    if (code != CURLSHE_OK) {
        LOG_CRITICAL(lcHttpCurl,
                     "Error with curl_share_setopt(CURLSHOPT_SHARE): {}. Cookie handling will "
                     "not work",
                     codeText(code));
        m_share.reset();
    }
}

} // namespace http::curl
