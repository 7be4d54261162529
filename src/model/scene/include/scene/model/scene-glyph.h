#pragma once

// The item base and the values items share lie below the text, which builds on them; the
// old name stays for the callers outside the scene.

#include "scene/items/scene-glyph.h"
