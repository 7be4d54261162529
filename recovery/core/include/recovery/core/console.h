#pragma once

#include <string_view>

namespace qzrecover {

// Writes the text to standard output with one write and flushes it: the plain lines share
// standard output with the trace records and must not split inside a line.
void printOut(std::string_view text);

bool stdoutIsTerminal();

} // namespace qzrecover
