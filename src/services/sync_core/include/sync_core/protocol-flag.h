#pragma once

// What the sync interface last told the engine of the account's sync entitlement; read at the
// start of every batch and by the steps.

#include "shared/enum-format.h"
#include "shared/enum-names.h"
#include "sync_core/sync-enum.h"

#include <cstdint>

namespace qzsync {

#define QZ_SYNC_PROTOCOL_FLAG_LIST(X) X(None, 0) X(Limited, 1) X(Full, 2)
enum class ProtocolFlag : std::uint32_t { QZ_SYNC_PROTOCOL_FLAG_LIST(QZ_SYNC_ENUMERATOR) };
QZ_ENUM_NAMES(ProtocolFlag, QZ_SYNC_PROTOCOL_FLAG_LIST)

} // namespace qzsync
