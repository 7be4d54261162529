// The command line: what each argument list parses into, or the exit status it ends with.

#include "arguments/recovery_args.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qzrecover {
namespace {

// Rows are written by position, so the order of the members is part of every row, and a row that
// sets a late member must spell out those before it. The defaults are the values expected when no
// option changes them.
struct ArgvRow
{
    std::vector<std::string> argv;
    // From 0 up, this is the expected exit status; of the members below, only error is then looked
    // at.
    int status = -1; // -1: parsed
    Commands command = Commands::Restore;
    unsigned verbosity = 0;
    bool traceJson = false;
    std::uint64_t delay = 5000;
    std::optional<std::string> usbpath = {};
    std::optional<std::string> uuu = {};
    bool clear = false;
    const char *error = nullptr; // a text the parser's report holds
};

std::string joined(const std::vector<std::string> &argv)
{
    std::string text;
    for (const std::string &a : argv)
        text += a + " ";
    return text;
}

TEST(CommandLine, ArgvTable)
{
    using C = Commands;
    // --trace-json alone raises the verbosity to 1 but leaves the 2 from -vv as it is. A delay of
    // 0 becomes 1000, while 1 stays 1. The long delay is 2^64, one more than std::uint64_t holds.
    // --trace-json counts only before the subcommand, and --clear only with artifacts.
    const std::vector<ArgvRow> rows = {
        {{"-vvv", "restore"}, -1, C::Restore, 3},
        {{"-v", "-v", "reset"}, -1, C::Reset, 2},
        {{"--verbosity", "restore"}, 2},
        {{"--trace-json", "restore"}, -1, C::Restore, 1, true},
        {{"restore", "--trace-json"}, 2},
        {{"--trace-json", "discover-device"}, -1, C::DiscoverDevice, 1, true},
        {{"-vv", "--trace-json", "discover-device"}, -1, C::DiscoverDevice, 2, true},
        {{"--delay", "0", "restore"}, -1, C::Restore, 0, false, 1000},
        {{"--delay", "1", "restore"}, -1, C::Restore, 0, false, 1},
        {{"--delay", "-1", "restore"}, 2},
        {{"--delay", "x", "restore"}, 2},
        {{"--delay", "18446744073709551616", "restore"}, 2},
        {{"--usbpath", "1:12", "restore"}, -1, C::Restore, 0, false, 5000, "1:12"},
        {{"--usbpath", "usb1:1a", "restore"}, -1, C::Restore, 0, false, 5000, "usb1:1a"},
        {{"--usbpath", "1:1A", "restore"}, -1, C::Restore, 0, false, 5000, "1:1a"},
        {{"--usbpath", "1:10", "restore"},
         2,
         C::Restore,
         0,
         false,
         5000,
         {},
         {},
         false,
         "USB tree input parameter 1:10, does not conform to syntax, <string>:[0-9a-fA-F]{1,7}"},
        {{"--usbpath", "1:12345678", "restore"}, 2},
        {{"--usbpath", "12", "restore"}, 2},
        {{"--usbpath", ":1", "restore"}, 2},
        {{"--uuu", "uuu", "restore"}, 2},
        {{"--uuu=uuu", "restore"}, -1, C::Restore, 0, false, 5000, {}, "uuu"},
        {{"--uuu", "/opt/uuu", "reset"}, -1, C::Reset, 0, false, 5000, {}, "/opt/uuu"},
        {{"cli-markdown"}, -1, C::CliMarkdown},
        {{"check-version"}, -1, C::CheckVersion},
        {{"artifacts"}, -1, C::Artifacts},
        {{"artifacts", "--clear"}, -1, C::Artifacts, 0, false, 5000, {}, {}, true},
        {{"restore", "--clear"}, 2},
        {{}, 2},
        {{"--trace-json"}, 2},
        {{"flash"},
         2,
         C::Restore,
         0,
         false,
         5000,
         {},
         {},
         false,
         "unrecognized subcommand 'flash'"},
        {{"restore", "reset"}, 2},
        {{"--help"}, 0},
        {{"help"}, 0},
        {{"help", "artifacts"}, 0},
        {{"help", "flash"}, 2},
        {{"--version"}, 0},
    };
    for (const ArgvRow &row : rows) {
        // All rows share the assertions below, so this names the failing one.
        SCOPED_TRACE(joined(row.argv));
        std::vector<std::string> argv = {"/usr/bin/qz_recover"};
        argv.insert(argv.end(), row.argv.begin(), row.argv.end());
        // Both captures end before the first assertion. A failed ASSERT leaves the test at once,
        // and a capture still open would swallow later output and upset the next one.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        auto parsed = parseArguments(argv);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        if (row.status >= 0) {
            // Must be an ASSERT: std::get on the wrong alternative would throw.
            ASSERT_TRUE(std::holds_alternative<ParseExit>(parsed));
            EXPECT_EQ(std::get<ParseExit>(parsed).status, row.status);
            // Help and version on standard output, refusals on standard error.
            EXPECT_EQ(row.status == 0, !out.empty());
            // The comparison works both ways: a refusal must write to standard error, and help or
            // version must leave it empty.
            EXPECT_EQ(row.status != 0, !err.empty());
            if (row.error) {
                EXPECT_NE(err.find(row.error), std::string::npos) << err;
            }
            // A refused row holds no Arguments and would fail the check that follows.
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<Arguments>(parsed)) << err;
        const Arguments &arguments = std::get<Arguments>(parsed);
        EXPECT_EQ(arguments.command, row.command);
        EXPECT_EQ(arguments.verbosity, row.verbosity);
        EXPECT_EQ(arguments.trace_json, row.traceJson);
        EXPECT_EQ(arguments.delay, row.delay);
        EXPECT_EQ(arguments.usbpath, row.usbpath);
        EXPECT_EQ(arguments.uuu, row.uuu);
        EXPECT_EQ(arguments.clear, row.clear);
    }
}

TEST(CommandLine, EndOfOptionsAfterABareUuu)
{
    using V = std::vector<std::string>;
    // Each pair is an input and its expected output. A -- goes in after an element that is exactly
    // uuu, even the first, when something other than -- follows; --uuu=uuu does not count, and a
    // final uuu gets nothing. In the last row the second uuu comes right after the inserted
    // separator and gets none of its own, whereas in the fourth row it follows a -- that was
    // already there and does get one.
    const std::vector<std::pair<V, V>> rows = {
        {{"p", "--uuu", "uuu", "restore"}, {"p", "--uuu", "uuu", "--", "restore"}},
        {{"p", "--uuu=uuu", "restore"}, {"p", "--uuu=uuu", "restore"}},
        {{"uuu", "restore"}, {"uuu", "--", "restore"}},
        {{"p", "uuu", "--", "uuu", "x"}, {"p", "uuu", "--", "uuu", "--", "x"}},
        {{"p", "uuu"}, {"p", "uuu"}},
        {{"p", "uuu", "uuu", "x"}, {"p", "uuu", "--", "uuu", "x"}},
    };
    for (const auto &[input, output] : rows)
        EXPECT_EQ(insertEndOfOptions(input), output) << joined(input);
}

TEST(CommandLine, HelpVersionAndMarkdown)
{
    // The parse result is dropped here because ArgvTable checks the status; this test looks at the
    // wording.
    testing::internal::CaptureStdout();
    (void)parseArguments({"/x/qz_recover", "--help"});
    const std::string help = testing::internal::GetCapturedStdout();
    EXPECT_NE(help.find("qz_recover"), std::string::npos);
    EXPECT_NE(help.find("Recovery Application for restoring device functionality"),
              std::string::npos);
    // Each text is searched for by itself, so the order in the help is free, but a text wrapped
    // over two lines would not be found.
    for (const char *text :
         {"Be more verbose. (-v=INFO -vv=DEBUG -vvv=TRACE)", "Use json output for tracing",
          "Override path to uuu tool to use", "Filter on usb bus:port_chain to use",
          "milliseconds Delay/sleep between uuu invocations", "check-version", "discover-device",
          "restore", "reset", "artifacts"})
        EXPECT_NE(help.find(text), std::string::npos) << text;
    // cli-markdown parses as a command in ArgvTable, yet it must stay out of the help and, below,
    // out of the markdown.
    EXPECT_EQ(help.find("cli-markdown"), std::string::npos);

    testing::internal::CaptureStdout();
    (void)parseArguments({"/x/qz_recover", "help", "artifacts"});
    EXPECT_NE(
        testing::internal::GetCapturedStdout().find("Delete everything in the Artifacts Directory"),
        std::string::npos);

    testing::internal::CaptureStdout();
    (void)parseArguments({"/x/qz_recover", "--version"});
    // Compares the whole output: the name shown is recovery-tools, not the program name passed in,
    // and a single newline ends it.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "recovery-tools " + std::string(versionText()) + "\n");

    // cliMarkdown() returns its text, so nothing is captured here.
    const std::string markdown = cliMarkdown();
    EXPECT_NE(markdown.find("recovery-cli"), std::string::npos);
    EXPECT_NE(markdown.find("Delete everything in the Artifacts Directory"), std::string::npos);
    EXPECT_EQ(markdown.find("cli-markdown"), std::string::npos);
}

} // namespace
} // namespace qzrecover
