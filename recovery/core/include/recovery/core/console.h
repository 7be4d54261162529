#pragma once

#include <string_view>

namespace qzrecover {

// Writes the text to standard output with one write and flushes it: the plain lines share
// standard output with the trace records and must not split inside a line.
void printOut(std::string_view text);

bool stdoutIsTerminal();

// The exit report of a failed command: "Error: ", the sentence and a line feed on standard
// error, with one write. A failure to write it is ignored.
void printError(std::string_view sentence);
// For failures deep in a step that cannot go on (the USB layer): the same report, then the
// exit status of every failed command.
[[noreturn]] void exitWithError(std::string_view sentence);

} // namespace qzrecover
