#pragma once

#include "shared/log.h"

#include <QLoggingCategory>

namespace http::detail {

Q_DECLARE_LOGGING_CATEGORY(lcHttpManager)
Q_DECLARE_LOGGING_CATEGORY(lcHttpRequest)
Q_DECLARE_LOGGING_CATEGORY(lcHttpReply)
Q_DECLARE_LOGGING_CATEGORY(lcHttpClient)
Q_DECLARE_LOGGING_CATEGORY(lcHttpTransaction)
Q_DECLARE_LOGGING_CATEGORY(lcHttpBackend)
Q_DECLARE_LOGGING_CATEGORY(lcNetworkHostnames)
Q_DECLARE_LOGGING_CATEGORY(lcHttpQt)
Q_DECLARE_LOGGING_CATEGORY(lcHttpQtCache)
Q_DECLARE_LOGGING_CATEGORY(lcHttpCurl)
Q_DECLARE_LOGGING_CATEGORY(lcHttpCurlNet)
// Off below critical: a transfer traces only when the logging rules switch this on.
Q_DECLARE_LOGGING_CATEGORY(lcHttpCurlTrace)

} // namespace http::detail
