#include "transfer-options.h"

#include "ca-bundle.h"

#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>

#include <fmt/format.h>

namespace http::curl {

namespace {

qint64 speedLimit(const char *variable)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(variable, &ok);
    return ok ? value : 0;
}

} // namespace

QByteArray loadCaBundle()
{
    return http::detail::loadConfiguredCaBundle();
}

std::unique_ptr<TransferOptions> makeTransferOptions(std::string_view caBundle)
{
    auto options = std::make_unique<TransferOptions>();
    const QByteArray resolve = qgetenv("HTTP_CURL_RESOLVE");
    for (const QByteArray &entry : resolve.split(';')) {
        if (!entry.isEmpty())
            options->resolveEntries.push_back(entry.toStdString());
    }
    options->maxReceiveSpeed = speedLimit("HTTP_CURL_MAX_RECV");
    options->maxSendSpeed = speedLimit("HTTP_CURL_MAX_SEND");
    options->cookieJar = std::make_unique<CookieJar>();
    options->caBundle = caBundle;
    return options;
}

std::optional<ProxyInfo> proxyFromList(const QList<QNetworkProxy> &proxies)
{
    for (const QNetworkProxy &proxy : proxies) {
        if (!proxy.capabilities().testFlag(QNetworkProxy::TunnelingCapability))
            continue;
        const char *scheme = nullptr;
        switch (proxy.type()) {
        case QNetworkProxy::Socks5Proxy:
            // The proxy resolves host names.
            scheme = "socks5h";
            break;
        case QNetworkProxy::HttpProxy:
        case QNetworkProxy::HttpCachingProxy:
            scheme = "http";
            break;
        default:
            continue;
        }
        return ProxyInfo {
            fmt::format("{}://{}:{}", scheme, proxy.hostName().toStdString(), proxy.port()),
            proxy.user().toStdString(), proxy.password().toStdString()};
    }
    return std::nullopt;
}

std::optional<ProxyInfo> getProxy(const QUrl &url)
{
    return proxyFromList(QNetworkProxyFactory::systemProxyForQuery(
        QNetworkProxyQuery(url, QNetworkProxyQuery::UrlRequest)));
}

} // namespace http::curl
