#include "http-log.h"

namespace http::detail {

Q_LOGGING_CATEGORY(lcHttpManager, "qz.http.manager", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHttpRequest, "qz.http.request", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHttpReply, "qz.http.reply", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHttpClient, "qz.http.client", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHttpTransaction, "qz.http.transaction", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHttpBackend, "qz.http.backend", QtInfoMsg)
Q_LOGGING_CATEGORY(lcNetworkHostnames, "qz.network.hostnames", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHttpQt, "qz.http.qt", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHttpQtCache, "qz.http.qt.cache", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHttpCurl, "qz.http.curl", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHttpCurlNet, "qz.http.curl.net", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHttpCurlTrace, "qz.http.curl.trace", QtCriticalMsg)

} // namespace http::detail
