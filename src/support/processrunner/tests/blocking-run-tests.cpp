/*
 * Runs small shell scripts through the blocking call and compares the whole Result: trimmed
 * standard output on success, an Error with its type and text otherwise. Ordinary outcomes sit in
 * a table that one loop works through, while a failed start and a passed time limit have tests of
 * their own. The time limit test calls the detail function, which takes the limit as an argument.
 */
#include "process-test-support.h"
#include "processrunner/processrunner.h"

#include "testsupport/fixtures.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using processrunner::Error;
using processrunner::Result;

TEST(RunBlocking, ResultOfARun)
{
    const qztest::TempDir folder;
    const std::filesystem::path folderPath = folder.path().toStdString();
    struct Row
    {
        const char *name;
        std::filesystem::path executable;
        std::vector<std::string> arguments;
        QByteArray input;
        std::optional<std::filesystem::path> workingDirectory;
        Result expected;
    };
    // The doubled backslashes leave the escapes to the shell's printf. In the first row the blank
    // and tab go, the form feed stops the trimming, and the end loses line feed, carriage return
    // and blank: "\f x" remains.
    const std::vector<Row> rows = {
        {"trims only blanks, tabs and line ends",
         "/bin/sh",
         {"-c", "printf ' \\t\\f x \\r\\n'"},
         {},
         {},
         Result(std::string("\f x"))},
        {"input reaches standard input",
         "/bin/sh",
         {"-c", "read line; echo \"got:$line\""},
         "hello\n",
         {},
         Result(std::string("got:hello"))},
        {"input ends, so a child reading to its end finishes",
         "/bin/sh",
         {"-c", "cat"},
         "all of it",
         {},
         Result(std::string("all of it"))},
        {"no input is an empty standard input",
         "/bin/sh",
         {"-c", "cat; echo done"},
         {},
         {},
         Result(std::string("done"))},
        {"working directory",
         "/bin/sh",
         {"-c", "pwd"},
         {},
         folderPath,
         Result(folderPath.string())},
        {"non-zero exit gives standard error",
         "/bin/sh",
         {"-c", "echo out; echo failed >&2; exit 2"},
         {},
         {},
         pestd::make_unexpected(Error {Error::Type::Generic, "failed"})},
        {"crash",
         "/bin/sh",
         {"-c", "kill -SEGV $$"},
         {},
         {},
         pestd::make_unexpected(Error {Error::Type::Generic, ""})},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Result result = processrunner::runBlocking(row.executable, row.arguments, row.input,
                                                         row.workingDirectory);
        EXPECT_EQ(result, row.expected) << prtest::describe(result);
    }
}

TEST(RunBlocking, MissingExecutableIsNoStart)
{
    const Result result
        = processrunner::runBlocking("/nonexistent/qz-no-such-program", {}, {}, std::nullopt);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.unwrap_error_as().type, Error::Type::NoStart);
    // rfind from position 0 can match only at the start, so this checks the prefix and leaves the
    // system's own wording open.
    EXPECT_EQ(result.unwrap_error_as().message.rfind(
                  "Given executable path '/nonexistent/qz-no-such-program', could not start "
                  "with error '",
                  0),
              0u)
        << result.unwrap_error_as().message;
}

TEST(RunBlocking, ChildOutlivingTheLimitIsATimeoutAndIsEnded)
{
    const qztest::TempDir folder;
    const QString pidFile = folder.filePath(QStringLiteral("pid"));
    // exec puts sleep in the shell's place under the same process id, so the id in the file is
    // that of the process that outlasts the limit.
    const std::vector<std::string> arguments
        = {"-c", "echo $$ > '" + pidFile.toStdString() + "'; exec sleep 30"};
    const Result result = processrunner::detail::runBlocking("/bin/sh", arguments, {}, std::nullopt,
                                                             std::chrono::milliseconds(300));
    EXPECT_EQ(result, Result(pestd::make_unexpected(Error {Error::Type::Timeout, ""})))
        << prtest::describe(result);
    const QByteArray pid = qztest::readFile(pidFile).trimmed();
    // An empty file would turn into id 0, and kill with 0 asks about the test's own process group.
    ASSERT_FALSE(pid.isEmpty());
    // A zombie still answers signal 0, so the child must be reaped as well as killed when the call
    // returns.
    EXPECT_FALSE(prtest::processExists(pid.toLong()));
}

} // namespace
