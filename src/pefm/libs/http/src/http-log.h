/*
 * Declares the log categories of the HTTP library, one for each area, so that each can be filtered
 * by its own rule.
 */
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

} // namespace http::detail
