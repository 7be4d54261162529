#pragma once

// Tests that lay out page text load the page fonts once per test process, as the
// application does at start-up.

#include "scene/text/pagefonts.h"

inline void ensureTextFontsLoaded()
{
    static const bool loaded = (loadTextFonts(), true);
    (void)loaded;
}
