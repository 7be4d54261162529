#pragma once

// The resolver of ".metadata" conflicts: a proposal other than Ours stands; for Ours, the
// cloud's copy wins only when the local one lay untouched for 50 days and the cloud's is at
// least a day newer.

#include "syncinterface/sync-conflict.h"

namespace pefm::libs::syncinterface::metadata {

SyncConflict::Choice resolve(const SyncConflict &conflict);

} // namespace pefm::libs::syncinterface::metadata
