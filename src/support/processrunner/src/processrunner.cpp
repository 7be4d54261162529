#include "processrunner/processrunner.h"

#include "processrunner/process-output.h"

#include "pestd/assert.h"
#include "shared/log.h"

#include <QProcess>

#include <algorithm>
#include <limits>

Q_LOGGING_CATEGORY(lcProcessRunner, "qz.processrunner", QtInfoMsg)

namespace processrunner {

Runner::Runner(const std::filesystem::path &executable)
    : m_process(std::make_unique<QProcess>()), m_executable(executable)
{
    m_process->setProgram(detail::pathText(m_executable));
}

Runner::~Runner()
{
    // Deleting the process object from inside one of its own signals leaves Qt running on
    // freed memory.
    PESTD_ASSERT(m_callbackDepth == 0, "Runner for {} destroyed from inside its own callback",
                 m_executable);
    disconnectProcess();
    if (m_process->state() != QProcess::NotRunning) {
        LOG_WARNING(lcProcessRunner,
                    "Process destructed while running with path '{}' and args '{}'", m_executable,
                    m_process->arguments());
        // What the process object's destructor would do, without its own second warning.
        m_process->kill();
        m_process->waitForFinished(-1);
    }
    m_onCompletion = nullptr;
    m_onOutput = nullptr;
    m_process.reset();
}

void Runner::start(std::span<const std::string> arguments, CompletionCallback onCompletion,
                   OutputCallback onOutput)
{
    PESTD_ASSERT(static_cast<bool>(onCompletion), "completion callback must be callable");
    PESTD_ASSERT(static_cast<bool>(onOutput), "output callback must be callable");
    if (m_running) {
        callGuarded([&] {
            onCompletion(pestd::make_unexpected(
                Error {Error::Type::AlreadyRunning,
                       fmt::format("Executable {} already running", m_executable)}));
        });
        return;
    }
    m_running = true;
    m_onCompletion = std::move(onCompletion);
    m_onOutput = std::move(onOutput);

    disconnectProcess();
    QProcess *process = m_process.get();
    m_connections[0] = QObject::connect(
        process, &QProcess::readyReadStandardOutput, process, [this] { onReadyRead(); },
        Qt::DirectConnection);
    m_connections[1] = QObject::connect(
        process, &QProcess::finished, process, [this] { onFinished(); }, Qt::DirectConnection);
    m_connections[2] = QObject::connect(
        process, &QProcess::errorOccurred, process, [this] { onErrorOccurred(); },
        Qt::DirectConnection);

    m_process->setArguments(detail::toArgumentList(arguments));
    // A start failure may be reported from inside this call.
    m_process->start(QIODevice::ReadWrite);
}

void Runner::abort()
{
    deliver(pestd::make_unexpected(
        Error {Error::Type::Aborted,
               fmt::format("Process aborted by the user with path '{}' and args '{}'", m_executable,
                           m_process->arguments())}));
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        // Reaped here, so that a start right after the abort finds the process object idle
        // instead of refusing to start a second child and never reporting back.
        m_process->waitForFinished(-1);
    }
}

bool Runner::isRunning() const
{
    return m_process->state() != QProcess::NotRunning;
}

bool Runner::stillRunningAfter(std::chrono::milliseconds timeout)
{
    if (m_process->state() == QProcess::NotRunning)
        return false;
    const auto count = std::clamp<std::chrono::milliseconds::rep>(
        timeout.count(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    m_process->waitForFinished(count < 0 ? -1 : static_cast<int>(count));
    return m_process->state() != QProcess::NotRunning;
}

void Runner::disconnectProcess()
{
    for (QMetaObject::Connection &connection : m_connections)
        QObject::disconnect(connection);
}

void Runner::onReadyRead()
{
    std::string output = detail::trimOutput(m_process->readAllStandardOutput());
    // The callback is copied so that it stays alive even if a nested start replaces it.
    OutputCallback onOutput = m_onOutput;
    callGuarded([&] { onOutput(std::move(output)); });
}

void Runner::onFinished()
{
    if (m_process->exitStatus() == QProcess::CrashExit || m_process->exitCode() != 0) {
        deliver(pestd::make_unexpected(
            Error {Error::Type::Generic, detail::trimOutput(m_process->readAllStandardError())}));
        return;
    }
    deliver(detail::trimOutput(m_process->readAllStandardOutput()));
}

void Runner::onErrorOccurred()
{
    const auto standardError
        = [this] { return detail::trimOutput(m_process->readAllStandardError()); };
    switch (m_process->error()) {
    case QProcess::FailedToStart:
        deliver(
            pestd::make_unexpected(detail::noStartError(m_executable, m_process->errorString())));
        return;
    case QProcess::Timedout:
        deliver(pestd::make_unexpected(Error {Error::Type::Timeout, standardError()}));
        return;
    case QProcess::Crashed:
    case QProcess::WriteError:
    case QProcess::ReadError:
    case QProcess::UnknownError:
        deliver(pestd::make_unexpected(Error {Error::Type::Generic, standardError()}));
        return;
    }
}

void Runner::deliver(const Result &result)
{
    // Disconnecting first keeps a finished signal that follows an error of the same run from
    // delivering a second result.
    disconnectProcess();
    // Running stays true while the callback runs, so that a start from inside it is
    // answered with AlreadyRunning.
    CompletionCallback onCompletion = std::move(m_onCompletion);
    m_onCompletion = nullptr;
    m_onOutput = nullptr;
    if (onCompletion)
        callGuarded([&] { onCompletion(result); });
    m_running = false;
}

void Runner::callGuarded(const std::function<void()> &call)
{
    ++m_callbackDepth;
    call();
    --m_callbackDepth;
}

} // namespace processrunner
