/*
 * Declares the log categories that the network sources pass to the LOG macros.
 */
#pragma once

#include "shared/log.h"

#include <QLoggingCategory>

namespace pefm::libs::network::detail {

Q_DECLARE_LOGGING_CATEGORY(lcAuthentication)
Q_DECLARE_LOGGING_CATEGORY(lcAuthProvider)
Q_DECLARE_LOGGING_CATEGORY(lcNetworkClient)

} // namespace pefm::libs::network::detail
