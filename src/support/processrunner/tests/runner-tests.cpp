/*
 * Drives the asynchronous Runner with real child processes and checks what its two callbacks
 * report. A RunRecord collects the outputs and results of one run; a test starts the runner, spins
 * the event loop until a result is there, then compares. Refused starts and aborts are checked
 * without spinning, since their result must arrive before the call returns. The rest covers
 * destruction in the idle, running and calling-back states, and the text form of errors.
 */
#include "process-test-support.h"
#include "processrunner/processrunner.h"

#include "testsupport/category-log.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using processrunner::Error;
using processrunner::Result;
using processrunner::Runner;

// Expected messages below spell this path out as /bin/sh, so the two must change together.
const std::filesystem::path kShell = "/bin/sh";

// What one run reported through its callbacks.
struct RunRecord
{
    std::vector<std::string> outputs;
    // A list and not a single value, so that a completion called twice shows up as a second entry.
    std::vector<Result> results;

    // The callback keeps a pointer to this record, so the record must stay in place for as long as
    // the runner can still call it.
    Runner::CompletionCallback completion()
    {
        return [this](const Result &result) { results.push_back(result); };
    }
    Runner::OutputCallback output()
    {
        return [this](std::string text) { outputs.push_back(std::move(text)); };
    }
    bool done() const { return !results.empty(); }
};

std::vector<std::string> shellScript(const std::string &script)
{
    return {"-c", script};
}

// Builds the failed Result that a test compares against, type and message together.
Result error(Error::Type type, std::string message)
{
    return pestd::make_unexpected(Error {type, std::move(message)});
}

// Starts a shell that prints its pid and then sleeps, and waits until the pid has arrived.
long startSleepingChild(Runner &runner, RunRecord &record)
{
    // The shell prints its own id and exec then turns it into sleep without changing that id, so
    // the number printed belongs to the long-lived child.
    const auto arguments = shellScript("echo $$; exec sleep 30");
    runner.start(arguments, record.completion(), record.output());
    // EXPECT and not ASSERT: the fatal form returns without a value and compiles only in void
    // functions.
    EXPECT_TRUE(prtest::waitUntil([&] { return !record.outputs.empty(); }));
    // 0 stands for no id received. Callers that use the id first assert that it is above 0, as
    // kill would take 0 for the test's own process group.
    return record.outputs.empty() ? 0 : std::stol(record.outputs.front());
}

TEST(Runner, MissingExecutableDeliversOneNoStart)
{
    const std::filesystem::path missing = "/nonexistent/qz-no-such-program";
    Runner runner(missing);
    RunRecord record;
    runner.start({}, record.completion(), record.output());
    ASSERT_TRUE(prtest::waitUntil([&] { return record.done(); }));
    // One more pass over the pending events lets a second report come in, which the count below
    // would then reveal.
    QCoreApplication::processEvents();

    ASSERT_EQ(record.results.size(), 1u);
    ASSERT_FALSE(record.results.front().has_value());
    const Error &failure = record.results.front().unwrap_error_as();
    EXPECT_EQ(failure.type, Error::Type::NoStart);
    const std::string prefix
        = "Given executable path '" + missing.string() + "', could not start with error '";
    EXPECT_EQ(failure.message.rfind(prefix, 0), 0u) << failure.message;
    // The system's reason follows the path and is not empty.
    EXPECT_GT(failure.message.size(), prefix.size() + 1) << failure.message;
    EXPECT_TRUE(record.outputs.empty());
    EXPECT_FALSE(runner.isRunning());
}

TEST(Runner, ResultOfAChildThatEnds)
{
    struct Row
    {
        const char *name;
        std::string script;
        std::vector<std::string> outputs;
        Result result;
    };
    // Output goes to the callback, trimmed ("  hello  " arrives as "hello"), so a successful
    // Result holds an empty string. On failure the trimmed standard error becomes the message: "
    // why " gives "why".
    const std::vector<Row> rows = {
        {"line then exit 0", "echo '  hello  '", {"hello"}, Result(std::string())},
        {"silent exit 0", "exit 0", {}, Result(std::string())},
        {"stderr and exit 3", "echo bad >&2; exit 3", {}, error(Error::Type::Generic, "bad")},
        {"output then exit 1",
         "echo partial; echo ' why ' >&2; exit 1",
         {"partial"},
         error(Error::Type::Generic, "why")},
        // The process reports an error and a finish for a crash; only one result counts.
        {"crash", "echo dying >&2; kill -SEGV $$", {}, error(Error::Type::Generic, "dying")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Runner runner(kShell);
        RunRecord record;
        const auto arguments = shellScript(row.script);
        runner.start(arguments, record.completion(), record.output());
        ASSERT_TRUE(prtest::waitUntil([&] { return record.done(); }));
        QCoreApplication::processEvents();

        EXPECT_EQ(record.outputs, row.outputs);
        ASSERT_EQ(record.results.size(), 1u);
        EXPECT_EQ(record.results.front(), row.result) << prtest::describe(record.results.front());
    }
}

TEST(Runner, ArgumentsReachTheProgramUnchangedWithoutAShell)
{
    Runner runner("/bin/echo");
    RunRecord record;
    // A shell would alter the first four: it would merge the blanks, expand the variable, split at
    // the semicolon and drop the quotes. The last one checks text beyond ASCII.
    const std::vector<std::string> arguments = {"a  b", "$HOME", "x;y", "'q'", "ä"};
    runner.start(arguments, record.completion(), record.output());
    ASSERT_TRUE(prtest::waitUntil([&] { return record.done(); }));

    std::string printed;
    // A child's output may arrive in more than one piece, so the pieces are joined before
    // comparing.
    for (const std::string &output : record.outputs)
        printed += output;
    EXPECT_EQ(printed, "a  b $HOME x;y 'q' ä");
    EXPECT_EQ(record.results.front(), Result(std::string()));
}

TEST(Runner, SecondStartWhileRunningIsRefusedAndTheFirstRunGoesOn)
{
    Runner runner(kShell);
    RunRecord first;
    const auto firstArguments = shellScript("echo first");
    runner.start(firstArguments, first.completion(), first.output());

    RunRecord second;
    const auto secondArguments = shellScript("echo second");
    // No events are processed between the two starts, so the first run still counts as running
    // even if its shell has already ended.
    runner.start(secondArguments, second.completion(), second.output());
    ASSERT_EQ(second.results.size(), 1u);
    EXPECT_EQ(second.results.front(),
              error(Error::Type::AlreadyRunning, "Executable /bin/sh already running"));

    ASSERT_TRUE(prtest::waitUntil([&] { return first.done(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(first.outputs, std::vector<std::string> {"first"});
    EXPECT_EQ(first.results.size(), 1u);
    EXPECT_TRUE(first.results.front().has_value());
    // The refused start must stay silent later too: no output, and no result beyond the refusal.
    EXPECT_TRUE(second.outputs.empty());
    EXPECT_EQ(second.results.size(), 1u);
}

TEST(Runner, StartFromInsideTheCompletionIsRefusedAndTheRunnerCanRunAgain)
{
    Runner runner(kShell);
    RunRecord nested;
    std::vector<Result> results;
    const auto arguments = shellScript("echo once");
    runner.start(
        arguments,
        [&](const Result &result) {
            results.push_back(result);
            // The runner counts as running until its completion has returned, so this start is
            // refused through the nested record's own completion.
            runner.start(arguments, nested.completion(), nested.output());
        },
        [](std::string) {});
    ASSERT_TRUE(prtest::waitUntil([&] { return !results.empty(); }));
    ASSERT_EQ(nested.results.size(), 1u);
    EXPECT_EQ(nested.results.front().unwrap_error_as().type, Error::Type::AlreadyRunning);

    RunRecord again;
    const auto againArguments = shellScript("echo again");
    runner.start(againArguments, again.completion(), again.output());
    ASSERT_TRUE(prtest::waitUntil([&] { return again.done(); }));
    EXPECT_EQ(again.outputs, std::vector<std::string> {"again"});
    EXPECT_TRUE(again.results.front().has_value());
    // The second run must report to its own callbacks only; the first completion stays at one
    // call.
    EXPECT_EQ(results.size(), 1u);
}

TEST(Runner, AbortDeliversAbortedOnceAndEndsTheChild)
{
    Runner runner(kShell);
    RunRecord record;
    const long pid = startSleepingChild(runner, record);
    ASSERT_GT(pid, 0);

    runner.abort();
    ASSERT_EQ(record.results.size(), 1u);
    // The arguments appear as a quoted list, so this text repeats the script in startSleepingChild
    // and has to follow it.
    EXPECT_EQ(record.results.front(),
              error(Error::Type::Aborted,
                    "Process aborted by the user with path '/bin/sh' and args "
                    "'[\"-c\", \"echo $$; exec sleep 30\"]'"));
    EXPECT_FALSE(runner.isRunning());
    // Holds only if abort also reaps the child, since an unreaped process still has its id.
    EXPECT_FALSE(prtest::processExists(pid));

    // The kill reports nothing, and the runner takes the next start at once.
    QCoreApplication::processEvents();
    EXPECT_EQ(record.results.size(), 1u);
    RunRecord next;
    const auto arguments = shellScript("echo next");
    runner.start(arguments, next.completion(), next.output());
    ASSERT_TRUE(prtest::waitUntil([&] { return next.done(); }));
    EXPECT_TRUE(next.results.front().has_value());
}

TEST(Runner, StillRunningAfterWaitsAndDeliversAChildThatEnds)
{
    Runner runner(kShell);
    // With nothing started there is nothing to wait for, and the answer is false.
    EXPECT_FALSE(runner.stillRunningAfter(std::chrono::milliseconds(0)));

    RunRecord quick;
    const auto quickArguments = shellScript("echo quick");
    runner.start(quickArguments, quick.completion(), quick.output());
    // The negative time sets no limit here: the call waits for the child to end and runs the
    // callbacks itself, so the result is checked without spinning the event loop.
    EXPECT_FALSE(runner.stillRunningAfter(std::chrono::milliseconds(-1)));
    ASSERT_EQ(quick.results.size(), 1u);
    EXPECT_EQ(quick.outputs, std::vector<std::string> {"quick"});

    RunRecord sleeping;
    startSleepingChild(runner, sleeping);
    // 20 ms is far below the 30 s sleep, so the wait runs out and the child goes on.
    EXPECT_TRUE(runner.stillRunningAfter(std::chrono::milliseconds(20)));
    EXPECT_TRUE(runner.isRunning());
    runner.abort();
    ASSERT_EQ(sleeping.results.size(), 1u);
    EXPECT_EQ(sleeping.results.front().unwrap_error_as().type, Error::Type::Aborted);
}

TEST(Runner, DestroyingWhileRunningEndsTheChildLogsAndCallsNothing)
{
    RunRecord record;
    long pid = 0;
    {
        // Set up before the runner and still alive at the reset, so it catches the warning from
        // the destructor.
        qztest::CategoryLogCapture capture("qz.processrunner");
        auto runner = std::make_unique<Runner>(kShell);
        pid = startSleepingChild(*runner, record);
        ASSERT_GT(pid, 0);
        // Drops the printed id, so that the empty list at the end proves that no output came after
        // destruction.
        record.outputs.clear();
        runner.reset();

        ASSERT_EQ(capture.records().size(), 1u);
        const qztest::CategoryLogRecord warning = capture.records().front();
        EXPECT_EQ(warning.type, QtWarningMsg);
        EXPECT_EQ(warning.message,
                  QStringLiteral("Process destructed while running with path '/bin/sh' and "
                                 "args '[\"-c\", \"echo $$; exec sleep 30\"]'"));
    }
    // Gives anything still queued by the destroyed runner a chance to reach the record before it
    // is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(prtest::processExists(pid));
    EXPECT_TRUE(record.results.empty());
    EXPECT_TRUE(record.outputs.empty());
}

TEST(Runner, DestroyingAnIdleRunnerLogsNothing)
{
    qztest::CategoryLogCapture capture("qz.processrunner");
    {
        // The inner block destroys the runner while the capture still listens; the wait makes sure
        // the run is over by then.
        Runner runner(kShell);
        RunRecord record;
        const auto arguments = shellScript("exit 0");
        runner.start(arguments, record.completion(), record.output());
        ASSERT_TRUE(prtest::waitUntil([&] { return record.done(); }));
    }
    EXPECT_TRUE(capture.records().empty());
}

TEST(RunnerDeathTest, DestroyedFromInsideItsCompletion)
{
    // The statement runs in a process of its own that must die with this text on standard error.
    // The wait never holds and only spins the event loop so that the completion gets called; if
    // nothing dies, it runs out and the test fails.
    EXPECT_DEATH(
        {
            auto runner = std::make_unique<Runner>(kShell);
            const auto arguments = shellScript("exit 0");
            runner->start(
                arguments, [&](const Result &) { runner.reset(); }, [](std::string) {});
            prtest::waitUntil([] { return false; });
        },
        "destroyed from inside its own callback");
}

TEST(RunnerDeathTest, StartWithoutACompletionCallback)
{
    Runner runner(kShell);
    // The output callback is given, so the missing completion is the only thing start can object
    // to.
    EXPECT_DEATH(runner.start({}, nullptr, [](std::string) {}), "completion callback");
}

TEST(ErrorText, NamesTheQualifiedTypeAndTheMessage)
{
    const Error failure {Error::Type::NoStart, "no such file"};
    EXPECT_EQ(fmt::format("{}", failure), "Type::NoStart with message no such file");
    // "n" prints the enumerator's value, so this breaks if Aborted gets a number other than 4. "s"
    // leaves out the "Type::" that the plain form puts in front.
    EXPECT_EQ(fmt::format("{:n} {:s}", Error::Type::Aborted, Error::Type::Timeout), "4 Timeout");
}

} // namespace
