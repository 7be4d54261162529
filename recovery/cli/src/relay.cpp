#include "relay.h"

#include "recovery/core/console.h"
#include "recovery/core/text.h"

// g++ 12 in C++20 needs <utility> ahead of Boost.Asio.
#include <utility>

#include <boost/asio.hpp>
#include <boost/process.hpp>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>

namespace qzrecover {

namespace bp = boost::process;
namespace asio = boost::asio;

namespace {

constexpr std::size_t kReadBuffer = 8192;
// A longer line is no output of the flashing program; the buffer stays bounded.
constexpr std::size_t kLongestLine = 1024 * 1024;
constexpr auto kDefaultStall = std::chrono::minutes(15);
// Output still in the pipes when the exit is seen is relayed, for at most this long.
constexpr auto kDrainLimit = std::chrono::seconds(1);

void eraseAll(std::string &text, std::string_view piece)
{
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, from)) {
        out.append(text, from, at - from);
        from = at + piece.size();
    }
    out.append(text, from, std::string::npos);
    text = std::move(out);
}

// Reads one pipe line by line; each line goes to onLine, the end or an error to onEnd.
class LineReader : public std::enable_shared_from_this<LineReader>
{
public:
    LineReader(bp::async_pipe &pipe, std::function<void(std::string)> onLine,
               std::function<void(boost::system::error_code)> onEnd)
        : m_pipe(pipe), m_onLine(std::move(onLine)), m_onEnd(std::move(onEnd))
    { }

    void start()
    {
        m_pipe.async_read_some(
            asio::buffer(m_chunk),
            [self = shared_from_this()](boost::system::error_code error, std::size_t size) {
                self->take(error, size);
            });
    }

    bool done() const { return m_done; }

private:
    void take(boost::system::error_code error, std::size_t size)
    {
        m_pending.append(m_chunk.data(), size);
        for (std::size_t end = m_pending.find('\n'); end != std::string::npos;
             end = m_pending.find('\n')) {
            std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!deliver(std::move(line)))
                return;
        }
        if (m_pending.size() > kLongestLine)
            return finish(asio::error::message_size);
        if (error == asio::error::eof) {
            // Text after the last line feed is a line too.
            if (!m_pending.empty()) {
                std::string line = std::move(m_pending);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                if (!deliver(std::move(line)))
                    return;
            }
            return finish({});
        }
        if (error)
            return finish(error);
        start();
    }

    bool deliver(std::string line)
    {
        if (!isValidUtf8(line)) {
            finish(asio::error::invalid_argument);
            return false;
        }
        m_onLine(std::move(line));
        return true;
    }

    void finish(boost::system::error_code error)
    {
        m_done = true;
        m_onEnd(error);
    }

    bp::async_pipe &m_pipe;
    std::function<void(std::string)> m_onLine;
    std::function<void(boost::system::error_code)> m_onEnd;
    std::array<char, kReadBuffer> m_chunk {};
    std::string m_pending;
    bool m_done = false;
};

// The sentence for a watch that ended without an exit, by what ended it.
std::string watchFailure(const std::error_code &error, std::chrono::seconds stallLimit)
{
    std::string what;
    if (error == std::errc::timed_out)
        what = "The flashing program wrote nothing for " + std::to_string(stallLimit.count())
            + " s and was stopped";
    else if (error == std::errc::invalid_argument)
        what = "The flashing program wrote output that is not text and was stopped";
    else if (error == std::errc::message_size)
        what = "The flashing program wrote a line too long to read and was stopped";
    else
        what = "The output of the flashing program could not be read (" + error.message()
            + "), so it was stopped";
    return what + ". Reconnect the tablet in recovery mode and run the command again.";
}

} // namespace

std::optional<std::string> relayUuuOutput(bool relaySwitch, std::string_view line)
{
    if (!relaySwitch)
        return std::nullopt;
    std::string cleaned;
    cleaned.reserve(line.size());
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n') || byte == 0x7F)
            continue;
        cleaned += c;
    }
    eraseAll(cleaned, "[?25l");
    eraseAll(cleaned, "[?25h");
    eraseAll(cleaned, "[1F");
    const std::string_view trimmed = trimWhiteSpace(cleaned);
    if (trimmed.empty())
        return std::nullopt;
    return "uuu.stdout: " + std::string(trimmed) + "\n";
}

std::chrono::seconds uuuStallLimit()
{
    if (const auto seconds = positiveNumberFromEnvironment("QZ_RECOVER_UUU_STALL_SECONDS"))
        return std::chrono::seconds(*seconds);
    return kDefaultStall;
}

Outcome<std::int32_t, UuuError> runAndRelay(const std::filesystem::path &program,
                                            const std::vector<std::string> &arguments,
                                            bool relaySwitch)
{
    asio::io_context context;
    bp::async_pipe out(context);
    bp::async_pipe err(context);
    std::optional<int> exitCode;
    std::error_code watchError;
    std::error_code startError;
    bp::child child(program.string(), bp::args(arguments), bp::std_in<bp::null, bp::std_out> out,
                    bp::std_err > err, context,
                    bp::on_exit([&](int code, const std::error_code &error) {
                        if (error)
                            watchError = error;
                        else
                            exitCode = code;
                    }),
                    startError);
    if (startError)
        return fail(UuuError {UuuError::Kind::IO,
                              {},
                              0,
                              startError,
                              "Could not start the flashing program " + program.string() + ": "
                                  + startError.message()
                                  + ". Check that it is a program you may run, then run the "
                                    "command again."});

    asio::steady_timer stall(context);
    const auto stallLimit = uuuStallLimit();
    std::function<void()> armStall = [&] {
        stall.expires_after(stallLimit);
        stall.async_wait([&](boost::system::error_code error) {
            if (!error && !exitCode)
                watchError = std::make_error_code(std::errc::timed_out), context.stop();
        });
    };
    const auto onError = [&](boost::system::error_code error) {
        if (error && !watchError && !exitCode) {
            watchError = std::error_code(error.value(), std::generic_category());
            context.stop();
        }
    };
    auto outReader = std::make_shared<LineReader>(
        out,
        [&](std::string line) {
            armStall();
            if (auto relayed = relayUuuOutput(relaySwitch, line))
                printOut(*relayed);
        },
        onError);
    auto errReader = std::make_shared<LineReader>(
        err,
        [&](std::string line) {
            armStall();
            printOut("uuu.stderr: " + line + "\n");
        },
        onError);
    armStall();
    outReader->start();
    errReader->start();

    // Runs until the exit is seen, or the watch fails.
    while (!exitCode && !watchError && !context.stopped())
        context.run_one();

    if (!exitCode) {
        // Without an exit code the step cannot be judged, and a program left running could
        // write the tablet beside the next step's: stop it and wait for it.
        // Killed by its id: terminate() first asks whether the child still runs, which a
        // child reaped on the side can answer wrongly. wait() then reaps it, retrying when
        // the child's own SIGCHLD interrupts it.
        ::kill(child.id(), SIGKILL);
        std::error_code ignored;
        child.wait(ignored);
        if (!watchError)
            watchError = std::make_error_code(std::errc::io_error);
        return fail(
            UuuError {UuuError::Kind::IO, {}, 0, watchError, watchFailure(watchError, stallLimit)});
    }
    // Relay what is still in the pipes: the program has gone, so its ends close soon.
    stall.cancel();
    context.restart();
    const auto drainEnd = std::chrono::steady_clock::now() + kDrainLimit;
    while ((!outReader->done() || !errReader->done()) && !context.stopped()
           && std::chrono::steady_clock::now() < drainEnd)
        context.run_one_until(drainEnd);
    return static_cast<std::int32_t>(*exitCode);
}

} // namespace qzrecover
