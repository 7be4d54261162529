#pragma once

// What every transfer of one libcurl transport shares (host overrides and speed limits from
// the environment, the cookie jar, the trusted authorities) and the system proxy of a URL.

#include "cookie-jar.h"

#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QUrl>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace http::curl {

// Made once, at the transport's first request: later changes of the environment do not
// reach it.
struct TransferOptions
{
    // Entries of CURLOPT_RESOLVE, from HTTP_CURL_RESOLVE split on ";".
    std::vector<std::string> resolveEntries;
    // Bytes per second from HTTP_CURL_MAX_RECV and HTTP_CURL_MAX_SEND; below 1, no limit.
    qint64 maxReceiveSpeed = 0;
    qint64 maxSendSpeed = 0;
    std::unique_ptr<CookieJar> cookieJar;
    // PEM bytes owned by the transport; empty for the system's store.
    std::string_view caBundle;
};

// The password goes to libcurl only and is never logged.
struct ProxyInfo
{
    std::string url;
    std::string user;
    std::string password;
};

// The authorities that the settings name (empty for the system's store).
QByteArray loadCaBundle();
std::unique_ptr<TransferOptions> makeTransferOptions(std::string_view caBundle);
// The first SOCKS5 or HTTP proxy that can tunnel, of those the system names for the URL.
std::optional<ProxyInfo> getProxy(const QUrl &url);
std::optional<ProxyInfo> proxyFromList(const QList<QNetworkProxy> &proxies);

} // namespace http::curl
