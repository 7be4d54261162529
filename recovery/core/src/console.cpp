#include "recovery/core/console.h"

#include <cstdio>
#include <cstdlib>
#include <string>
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

void printError(std::string_view sentence)
{
    const std::string line = "Error: " + std::string(sentence) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void exitWithError(std::string_view sentence)
{
    printError(sentence);
    std::exit(1);
}

} // namespace qzrecover
