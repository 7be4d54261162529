#pragma once

// The process-wide lock of page edits: the application shell sets it while the signed-in
// account may not edit documents, and every scene's action stack refuses pushes while it
// is set. Written on the GUI thread, read by pushes on the document workers; one flag with
// no ordering to keep.

#include <atomic>

namespace scene {

inline std::atomic<bool> editLock {false};

} // namespace scene
