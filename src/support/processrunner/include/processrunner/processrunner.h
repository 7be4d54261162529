#pragma once

// Runs external programs as child processes. Arguments always travel as a list straight to
// the program; nothing passes through a shell.

#include "pestd/expected.h"
#include "shared/enum-format.h"
#include "shared/formatters.h"

#include <QByteArray>
#include <QMetaObject>

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

class QProcess;

namespace processrunner {

#define QZ_PROCESSRUNNER_ERROR_TYPES(X)                                                            \
    X(AlreadyRunning, 0)                                                                           \
    X(NoStart, 1)                                                                                  \
    X(Generic, 2)                                                                                  \
    X(Timeout, 3)                                                                                  \
    X(Aborted, 4)

struct Error
{
    enum class Type { QZ_PROCESSRUNNER_ERROR_TYPES(QZ_ENUMERATOR) };
    // Printed "Type::NoStart".
    QZ_ENUM_NAMES_IN_CLASS(Type, QZ_PROCESSRUNNER_ERROR_TYPES)

    Type type = Type::Generic;
    // UTF-8.
    std::string message;

    friend bool operator==(const Error &, const Error &) = default;
};

// The trimmed rest of the child's standard output, or why the run failed.
using Result = pestd::expected<std::string, Error>;

// Starts one executable, at most one child at a time, and reports each run through its
// callbacks on the owning thread (which must run an event loop). The callbacks run inside
// the child process object's signals, so the runner must not be destroyed from inside them.
class Runner
{
public:
    using CompletionCallback = std::function<void(const Result &)>;
    using OutputCallback = std::function<void(std::string)>;

    explicit Runner(const std::filesystem::path &executable);
    ~Runner();

    Runner(const Runner &) = delete;
    Runner &operator=(const Runner &) = delete;

    // Every accepted start ends in exactly one call of onCompletion; onOutput gets each
    // batch of standard output, trimmed, as it arrives. While a child runs, a start is
    // answered at once with AlreadyRunning and the running child is left alone.
    void start(std::span<const std::string> arguments, CompletionCallback onCompletion,
               OutputCallback onOutput);
    // Delivers Aborted for the current run and kills the child.
    void abort();

    bool isRunning() const;
    // Blocks until the child ends or the timeout passes (a negative timeout waits without
    // limit). A child that ends meanwhile has its result delivered before this returns.
    bool stillRunningAfter(std::chrono::milliseconds timeout);

private:
    void disconnectProcess();
    void onReadyRead();
    void onFinished();
    void onErrorOccurred();
    void deliver(const Result &result);
    void callGuarded(const std::function<void()> &call);

    std::unique_ptr<QProcess> m_process;
    std::filesystem::path m_executable;
    bool m_running = false;
    CompletionCallback m_onCompletion;
    OutputCallback m_onOutput;
    QMetaObject::Connection m_connections[3];
    int m_callbackDepth = 0;
};

// Runs the program to completion in the calling thread, waiting up to 30 s for it to start
// and 30 s more for it to end; needs no event loop. A non-empty input is written to the
// child's standard input, which then stays open.
Result runBlocking(const std::filesystem::path &executable, std::span<const std::string> arguments,
                   const QByteArray &input, std::optional<std::filesystem::path> workingDirectory);

namespace detail {
// runBlocking with a chosen limit for each of the two waits.
Result runBlocking(const std::filesystem::path &executable, std::span<const std::string> arguments,
                   const QByteArray &input,
                   const std::optional<std::filesystem::path> &workingDirectory,
                   std::chrono::milliseconds limit);
} // namespace detail

} // namespace processrunner

template<>
struct fmt::formatter<processrunner::Error>
{
    constexpr auto parse(format_parse_context &context) { return context.begin(); }

    auto format(const processrunner::Error &error, format_context &context) const
    {
        return fmt::format_to(context.out(), "{} with message {}", error.type, error.message);
    }
};
