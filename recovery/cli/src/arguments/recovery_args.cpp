#include "arguments/recovery_args.h"

#include "recovery/core/usb.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <memory>

#ifndef QZ_RECOVER_VERSION
#define QZ_RECOVER_VERSION "0.1.0-local"
#endif

namespace qzrecover {

namespace {

constexpr const char *kAbout = "Recovery Application for restoring device functionality";

struct Subcommand
{
    Commands command;
    const char *help;
};

constexpr Subcommand kSubcommands[] = {
    {Commands::CliMarkdown, "Hidden cli document generation option"},
    {Commands::CheckVersion, "Cli version check"},
    {Commands::DiscoverDevice, "Test usb tree to see if we detect a target device for recovery"},
    {Commands::Restore, "Recover device by reflashing sw"},
    {Commands::Reset, "Recover device by reflashing sw and recreating user partition"},
    {Commands::Artifacts, "List downloaded artifacts"},
};

struct Definition
{
    std::unique_ptr<CLI::App> app;
    int verbosity = 0;
    Arguments arguments;
    std::string uuu;
    std::string usbpath;
    CLI::App *help = nullptr;
};

std::unique_ptr<Definition> define(const std::string &programName)
{
    auto definition = std::make_unique<Definition>();
    definition->app = std::make_unique<CLI::App>(kAbout, programName);
    CLI::App &app = *definition->app;
    app.set_version_flag("-V,--version", "recovery-tools " + std::string(versionText()));
    app.add_flag("-v", definition->verbosity, "Be more verbose. (-v=INFO -vv=DEBUG -vvv=TRACE)");
    app.add_flag("--trace-json", definition->arguments.trace_json, "Use json output for tracing");
    app.add_option("--uuu", definition->uuu, "Override path to uuu tool to use")->type_name("UUU");
    app.add_option("--usbpath", definition->usbpath, "Filter on usb bus:port_chain to use")
        ->type_name("USBPATH")
        // A transform, since the value is stored lower-cased.
        ->transform(CLI::Validator(
            [](std::string &value) -> std::string {
                auto parsed = parseUsbPath(value);
                if (!parsed)
                    return parsed.error().human();
                value = parsed.value();
                return {};
            },
            ""));
    app.add_option("--delay", definition->arguments.delay,
                   "milliseconds Delay/sleep between uuu invocations")
        ->type_name("DELAY")
        ->default_str("5000")
        // The parser's own conversion wraps a negative or oversized count.
        ->check(CLI::Validator(
            [](std::string &value) -> std::string {
                std::uint64_t number = 0;
                const auto [end, error]
                    = std::from_chars(value.data(), value.data() + value.size(), number);
                if (value.empty() || error != std::errc() || end != value.data() + value.size())
                    return "not an unsigned 64-bit integer: " + value;
                return {};
            },
            ""));
    for (const Subcommand &sub : kSubcommands) {
        CLI::App *command = app.add_subcommand(std::string(commandName(sub.command)), sub.help);
        if (sub.command == Commands::CliMarkdown)
            command->group("");
        if (sub.command == Commands::Artifacts)
            command->add_flag("--clear", definition->arguments.clear,
                              "Delete everything in the Artifacts Directory");
    }
    definition->help
        = app.add_subcommand("help", "Print this message or the help of the given subcommand(s)");
    app.require_subcommand(1);
    return definition;
}

// The words after a "help" subcommand, when the command line names it.
std::optional<std::vector<std::string>> helpTopics(const std::vector<std::string> &argv)
{
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string &word = argv[i];
        if (word == "--uuu" || word == "--usbpath" || word == "--delay") {
            ++i;
            continue;
        }
        if (word.starts_with("-"))
            continue;
        if (word != "help")
            return std::nullopt;
        return std::vector<std::string>(argv.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                        argv.end());
    }
    return std::nullopt;
}

int refuseUnknownSubcommand(const std::string &name)
{
    std::cerr << "error: unrecognized subcommand '" << name
              << "'\nRun with --help for more information.\n";
    return 2;
}

bool isSubcommandName(const std::string &word)
{
    return std::any_of(std::begin(kSubcommands), std::end(kSubcommands),
                       [&](const Subcommand &sub) { return commandName(sub.command) == word; });
}

} // namespace

std::string_view commandName(Commands command)
{
    switch (command) {
    case Commands::CliMarkdown:
        return "cli-markdown";
    case Commands::CheckVersion:
        return "check-version";
    case Commands::DiscoverDevice:
        return "discover-device";
    case Commands::Restore:
        return "restore";
    case Commands::Reset:
        return "reset";
    case Commands::Artifacts:
        return "artifacts";
    }
    return {};
}

std::string_view versionText()
{
    return QZ_RECOVER_VERSION;
}

std::vector<std::string> insertEndOfOptions(std::vector<std::string> argv)
{
    for (std::size_t i = 0; i + 1 < argv.size(); ++i) {
        if (argv[i] == "uuu" && argv[i + 1] != "--") {
            argv.insert(argv.begin() + static_cast<std::ptrdiff_t>(i) + 1, "--");
            break;
        }
    }
    return argv;
}

std::variant<Arguments, ParseExit> parseArguments(std::vector<std::string> argv)
{
    argv = insertEndOfOptions(std::move(argv));
    const std::string programName
        = argv.empty() ? "qz_recover" : std::filesystem::path(argv.front()).filename().string();
    auto definition = define(programName);
    CLI::App &app = *definition->app;
    if (argv.size() <= 1) {
        std::cerr << app.help();
        return ParseExit {2};
    }
    if (const auto topics = helpTopics(argv)) {
        // The words after "help" name the subcommand whose help to show.
        const CLI::App *topic = &app;
        std::string usage = programName;
        for (const std::string &name : *topics) {
            const auto subs = topic->get_subcommands(
                [&](const CLI::App *sub) { return sub->get_name() == name; });
            if (subs.empty())
                return ParseExit {refuseUnknownSubcommand(name)};
            topic = subs.front();
            usage += " " + name;
        }
        std::cout << topic->get_formatter()->make_help(topic, usage, CLI::AppFormatMode::Normal);
        return ParseExit {0};
    }
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(argv.rbegin(), argv.rend() - 1);
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError &error) {
        // The parser checks for a missing subcommand before it looks at the words it could not
        // place, so a mistyped subcommand would be reported as none at all: name the word.
        std::vector<std::string> left = app.remaining();
        // The parser keeps the end-of-options marker, not the words after it.
        if (std::erase(left, "--") != 0) {
            const auto marker = std::find(argv.begin() + 1, argv.end(), "--");
            left.insert(left.end(), marker + (marker == argv.end() ? 0 : 1), argv.end());
        }
        if (dynamic_cast<const CLI::RequiredError *>(&error) && app.get_subcommands().empty()
            && !left.empty()) {
            // A subcommand's name left over stood after "--", where it is no subcommand.
            if (!left.front().starts_with("-") && !isSubcommandName(left.front()))
                return ParseExit {refuseUnknownSubcommand(left.front())};
            app.exit(CLI::ExtrasError(left), std::cout, std::cerr);
            return ParseExit {2};
        }
        const int status = app.exit(error, std::cout, std::cerr);
        return ParseExit {status == 0 ? 0 : 2};
    }
    Arguments arguments = definition->arguments;
    arguments.verbosity = static_cast<std::uint8_t>(std::min(definition->verbosity, 255));
    for (const Subcommand &sub : kSubcommands) {
        if (app.got_subcommand(std::string(commandName(sub.command))))
            arguments.command = sub.command;
    }
    if (app.count("--uuu"))
        arguments.uuu = definition->uuu;
    if (app.count("--usbpath"))
        arguments.usbpath = definition->usbpath;
    if (arguments.delay == 0)
        arguments.delay = 1000;
    if (arguments.trace_json && arguments.verbosity == 0)
        arguments.verbosity = 1;
    return arguments;
}

std::string cliMarkdown()
{
    auto definition = define("recovery-cli");
    CLI::App &app = *definition->app;
    std::string out
        = "# Command-Line Help for `recovery-cli`\n\n"
          "This document contains the help content for the `recovery-cli` "
          "command-line program.\n\n**Command Overview:**\n\n* [`recovery-cli`↴](#recovery-cli)\n";
    std::vector<CLI::App *> listed;
    for (CLI::App *sub : app.get_subcommands({})) {
        if (!sub->get_group().empty() && sub != definition->help)
            listed.push_back(sub);
    }
    for (CLI::App *sub : listed)
        out += "* [`recovery-cli " + sub->get_name() + "`↴](#recovery-cli-" + sub->get_name()
            + ")\n";
    out += "\n## `recovery-cli`\n\n" + std::string(kAbout)
        + "\n\n**Usage:** `recovery-cli [OPTIONS] <COMMAND>`\n\n"
          "###### **Subcommands:**\n\n";
    for (CLI::App *sub : listed)
        out += "* `" + sub->get_name() + "` — " + sub->get_description() + "\n";
    out += "\n###### **Options:**\n\n";
    for (const CLI::Option *option : app.get_options()) {
        if (option->get_name() == "--help" || option->get_name() == "--version")
            continue;
        std::string names = option->get_name(false, true);
        out += "* `" + names
            + (option->get_type_size() > 0 ? " <" + option->get_type_name() + ">" : "") + "` — "
            + option->get_description() + "\n";
        if (!option->get_default_str().empty())
            out += "\n  Default value: `" + option->get_default_str() + "`\n";
    }
    for (CLI::App *sub : listed) {
        out += "\n\n\n## `recovery-cli " + sub->get_name() + "`\n\n" + sub->get_description()
            + "\n\n**Usage:** `recovery-cli " + sub->get_name()
            + (sub->get_options().size() > 1 ? " [OPTIONS]" : "") + "`\n";
        bool heading = false;
        for (const CLI::Option *option : sub->get_options()) {
            if (option->get_name() == "--help")
                continue;
            if (!heading)
                out += "\n###### **Options:**\n\n";
            heading = true;
            out += "* `" + option->get_name(false, true) + "` — " + option->get_description()
                + "\n";
        }
    }
    out += "\n\n\n<hr/>\n\n<small><i>\n    This document was generated automatically from the "
           "command definition.\n</i></small>\n";
    return out;
}

} // namespace qzrecover
