#include "strokev2/pixie.h"

#include <QtGlobal>

namespace qzgfx::pixie {

bool shadingLuminanceWeighting()
{
    // A function-local static: its initialisation runs once even when several render threads
    // shade their first stroke at the same moment.
    static const bool weighting = qEnvironmentVariableIsEmpty("SHADING_NORMAL_BLEND");
    return weighting;
}

} // namespace qzgfx::pixie
