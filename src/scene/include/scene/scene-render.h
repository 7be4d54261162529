#pragma once

// The process-wide lock of text painting and layout. Qt's text layout keeps shared caches
// (font engines, glyph caches) that are not safe to use from several threads at once, and
// tile jobs paint pages on the global thread pool; every painting of the root text and the
// other text work that runs off the scene's thread take this mutex.

#include <mutex>

namespace scene {

inline std::mutex textRenderingMutex;

} // namespace scene
