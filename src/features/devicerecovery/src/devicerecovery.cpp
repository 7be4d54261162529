#include "devicerecovery/devicerecovery.h"
#include "devicerecovery/devicerecovery-json-parser.h"

#include "processrunner/processrunner.h"
#include "shared/log.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <array>

Q_LOGGING_CATEGORY(lcRecovery, "qz.recovery", QtInfoMsg)

namespace pefm::libs::recovery {

namespace {

const char kTraceArgument[] = "--trace-json";

std::string errorText(const processrunner::Result &result)
{
    return result.unwrap_error_as().message;
}

} // namespace

DeviceRecovery::DeviceRecovery(QObject *parent)
    : DeviceRecovery(QCoreApplication::applicationDirPath() + QStringLiteral("/qz_recover"), parent)
{ }

DeviceRecovery::DeviceRecovery(const QString &programPath, QObject *parent)
    : QObject(parent),
      m_runner(
          std::make_unique<processrunner::Runner>(std::filesystem::path(programPath.toStdString())))
{ }

DeviceRecovery::~DeviceRecovery() = default;

template<typename LineHandler>
void DeviceRecovery::takeOutput(std::string batch, const LineHandler &handleLine)
{
    m_pendingOutput += batch;
    std::string_view rest(m_pendingOutput);
    for (auto end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
        handleLine(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    // The runner trims each batch, so a line end at its close is gone: a rest that holds a
    // whole object is a whole line.
    if (!rest.empty() && parseRecoveryOutput(rest)) {
        handleLine(rest);
        rest = {};
    }
    m_pendingOutput = std::string(rest);
}

void DeviceRecovery::discoverDevice()
{
    const std::array<std::string, 2> arguments = {kTraceArgument, "discover-device"};
    if (!m_runner->isRunning()) {
        m_pendingOutput.clear();
        m_discoverDeviceResult = PENDING;
        Q_EMIT discoverDeviceResultChanged();
    }
    m_runner->start(
        arguments,
        [this](const processrunner::Result &result) {
            if (result)
                LOG_DEBUG(lcRecovery, "discoverDevice: Recovery process returned success value: {}",
                          result.unwrap_as());
            else
                LOG_WARNING(lcRecovery, "discoverDevice: Recovery process returned error value: {}",
                            errorText(result));
            Q_EMIT discoverDeviceFinished();
        },
        [this](std::string batch) {
            takeOutput(std::move(batch),
                       [this](std::string_view line) { handleDiscoveryLine(line); });
        });
}

void DeviceRecovery::handleDiscoveryLine(std::string_view line)
{
    const auto message = parseRecoveryOutput(line);
    if (!message) {
        LOG_DEBUG(lcRecovery, "discoverDevice: trace message not detected");
        return;
    }
    const RecoveryStatus status
        = parseRecoveryStatus(message.unwrap_as(), QStringLiteral("discover-device"));
    if (status.result == UNEXPECTED_MESSAGE) {
        LOG_WARNING(lcRecovery, "discoverDevice: could not get status - unexpected message format");
        return;
    }
    m_discoverDeviceResult = status.result;
    Q_EMIT discoverDeviceResultChanged();
}

void DeviceRecovery::startRecovery(bool keepUserData)
{
    m_progress = 0;
    m_lastTask.clear();
    Q_EMIT progressChanged();
    Q_EMIT lastTaskChanged();
    if (!m_runner->isRunning()) {
        m_pendingOutput.clear();
        m_recoveryResult = PENDING;
        Q_EMIT recoveryResultChanged();
    }
    const std::array<std::string, 2> arguments
        = {kTraceArgument, keepUserData ? "restore" : "reset"};
    m_runner->start(
        arguments,
        [this](const processrunner::Result &result) {
            if (result)
                LOG_DEBUG(lcRecovery, "startRecovery: Recovery process returned success value: {}",
                          result.unwrap_as());
            else
                LOG_WARNING(lcRecovery, "startRecovery: Recovery process returned error value: {}",
                            errorText(result));
            Q_EMIT recoveryFinished();
        },
        [this, keepUserData](std::string batch) {
            takeOutput(std::move(batch), [this, keepUserData](std::string_view line) {
                handleRecoveryLine(line, keepUserData);
            });
        });
}

void DeviceRecovery::handleRecoveryLine(std::string_view line, bool keepUserData)
{
    const auto message = parseRecoveryOutput(line);
    if (!message) {
        LOG_DEBUG(lcRecovery, "Could not parse recovery output - {}",
                  message.unwrap_error_as().text());
        return;
    }
    const RecoveryStatus status = parseRecoveryStatus(
        message.unwrap_as(), keepUserData ? QStringLiteral("restore") : QStringLiteral("reset"));
    if (status.result == UNEXPECTED_MESSAGE) {
        LOG_WARNING(lcRecovery, "startRecovery: could not get status - unexpected message format");
        return;
    }
    if (status.progress >= 0) {
        m_progress = status.progress;
        Q_EMIT progressChanged();
    }
    if (!status.task.isEmpty()) {
        m_lastTask = status.task;
        Q_EMIT lastTaskChanged();
    }
    m_recoveryResult = status.result;
    Q_EMIT recoveryResultChanged();
}

} // namespace pefm::libs::recovery
