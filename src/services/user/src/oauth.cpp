#include "user/oauth.h"

#include "user-log.h"

#include "settings/settings.h"

#include <array>
#include <chrono>
#include <vector>

namespace {

struct TestLoginStep
{
    int kind;
    int delaySeconds;
};

// 0 nothing; 1 the user code; 2 the device token came; 3 a network failure; 4 time-out.
const std::array<std::vector<TestLoginStep>, OAuth::kScriptCount> &testLoginScripts()
{
    static const std::array<std::vector<TestLoginStep>, OAuth::kScriptCount> scripts {{
        {{0, 0}},
        {{1, 3}, {2, 30}},
        {{3, 30}},
        {{1, 3}, {3, 30}},
        {{1, 3}, {4, 30}},
    }};
    return scripts;
}

std::size_t selectedScript = 1;

} // namespace

OAuth::OAuth(QObject *parent) : QObject(parent), m_needsDeviceToken(selectedScript != 0)
{
    m_stepTimer.setSingleShot(true);
    connect(&m_stepTimer, &QTimer::timeout, this, &OAuth::doNextStep);
}

OAuth::~OAuth() = default;

void OAuth::setNextTestScript(std::size_t script)
{
    selectedScript = script;
}

std::size_t OAuth::selectedTestScript()
{
    return selectedScript;
}

void OAuth::loadTestScriptSetting(const Settings *settings)
{
    if (!settings)
        return;
    bool ok = false;
    const qulonglong script
        = settings->rawValue(QStringLiteral("Testing"), QStringLiteral("OAuthScript"))
              .toULongLong(&ok);
    if (ok && script < kScriptCount) {
        LOG_INFO(pefm::libs::user::detail::lcTestLogin, "Test login script {}", script);
        selectedScript = script;
    }
}

void OAuth::setUseExternalClock(bool external)
{
    m_useExternalClock = external;
}

void OAuth::startStepTimer()
{
    if (m_useExternalClock)
        return;
    const TestLoginStep &next = testLoginScripts()[m_script][m_step];
    m_stepTimer.start(std::chrono::seconds(next.delaySeconds));
}

void OAuth::legacyLogin()
{
    if (m_running)
        return;
    if (selectedScript >= kScriptCount)
        selectedScript = 1;
    else if (selectedScript == 0)
        return;
    // A selection made while this plays applies to the next login, not to the steps left.
    m_script = selectedScript;
    m_step = 0;
    m_running = true;
    startStepTimer();
}

void OAuth::abortLogin()
{
    if (selectedScript == 0)
        return;
    m_running = false;
    m_stepTimer.stop();
}

void OAuth::doNextStep()
{
    if (!m_running)
        return;
    const std::vector<TestLoginStep> &script = testLoginScripts()[m_script];
    switch (script[m_step].kind) {
    case 1:
        Q_EMIT userCodeRecieved(QString::fromLatin1(kUserCode),
                                QString::fromLatin1(kVerificationUri));
        break;
    case 2:
        if (m_needsDeviceToken) {
            m_needsDeviceToken = false;
            Q_EMIT needsDeviceTokenChanged(false);
        }
        break;
    case 3:
        Q_EMIT networkFailure(QStringLiteral("test error"));
        abortLogin();
        break;
    case 4:
        Q_EMIT pollingTimedOut();
        abortLogin();
        break;
    default:
        break;
    }
    ++m_step;
    if (m_step >= script.size()) {
        m_running = false;
        m_stepTimer.stop();
        return;
    }
    // A failure or time-out ended the script.
    if (m_running)
        startStepTimer();
}
