#pragma once

// A diagnostic dump of a text sequence to the debug log.

#include "crdt/textitem.h"

namespace scene::debug {

void dumpSequence(const crdt::TextItems &items);
inline void dumpSequence(const crdt::TextSequence &sequence)
{
    dumpSequence(sequence.items());
}

} // namespace scene::debug
