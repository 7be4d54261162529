#include "recovery/core/console.h"

#include <cstdio>
#include <unistd.h>

namespace qzrecover {

void printOut(std::string_view text)
{
    flockfile(stdout);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    funlockfile(stdout);
}

bool stdoutIsTerminal()
{
    return isatty(STDOUT_FILENO) == 1;
}

} // namespace qzrecover
