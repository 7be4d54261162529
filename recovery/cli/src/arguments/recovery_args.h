#pragma once

// The recovery program's command line: a few options for the whole run, then exactly one
// subcommand.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace CLI {
class App;
}

namespace qzrecover {

enum class Commands { CliMarkdown, CheckVersion, DiscoverDevice, Restore, Reset, Artifacts };

// "cli-markdown", "check-version", ...
std::string_view commandName(Commands command);

struct Arguments
{
    Commands command = Commands::DiscoverDevice;
    std::uint8_t verbosity = 0;
    bool trace_json = false;
    std::optional<std::string> uuu;
    std::optional<std::string> usbpath;
    std::uint64_t delay = 5000;
    bool clear = false; // the "artifacts" subcommand's own flag
};

// The release number, a hyphen and the build tag.
std::string_view versionText();

// Parsing stops with an exit status when the parser showed help or the version (0) or
// refused the command line (2); it has written its text then.
struct ParseExit
{
    int status = 0;
};

std::variant<Arguments, ParseExit> parseArguments(std::vector<std::string> argv);

// The command definition exactly as the parser sees it, in Markdown.
std::string cliMarkdown();

// The marker step before parsing: "--" after the first bare "uuu" not already followed by
// one, so that a flashing program named "uuu" is not read as a subcommand.
std::vector<std::string> insertEndOfOptions(std::vector<std::string> argv);

} // namespace qzrecover
