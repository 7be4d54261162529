#pragma once

// Quick runs (tools/bench --quick, as CI runs them under the sanitizers) only check that
// each benchmark works and gets its result right, so the heaviest ones measure a smaller
// case there: the full case of a page-sized benchmark takes minutes in such a build.

#include <QtGlobal>

namespace benchsupport {

inline bool quickRun()
{
    static const bool quick = qEnvironmentVariableIsSet("QZ_BENCH_QUICK");
    return quick;
}

// The size a benchmark measures: full normally, quick in a quick run.
inline int sized(int full, int quick)
{
    return quickRun() ? quick : full;
}

} // namespace benchsupport
