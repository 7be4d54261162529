#pragma once

// A stand-in for a device-code sign-in, for trying the interface without a cloud: it talks
// to nothing and plays one of five fixed scripts of timed steps, emitting what such a
// sign-in emits (a user code with its address, the end of the wait, a failure, a time-out).
// The script is chosen process-wide, by the setting "Testing/OAuthScript" at start-up.

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstddef>

class Settings;

class OAuth : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool needsDeviceToken READ needsDeviceToken NOTIFY needsDeviceTokenChanged)

public:
    static constexpr std::size_t kScriptCount = 5;
    static constexpr const char *kUserCode = "KPRV-LMSX";
    static constexpr const char *kVerificationUri = "https://login.example.org/activate";

    explicit OAuth(QObject *parent = nullptr);
    ~OAuth() override;

    bool needsDeviceToken() const { return m_needsDeviceToken; }
    bool isRunning() const { return m_running; }

    // For every later login of any object; 0 plays nothing, 5 and more play script 1.
    Q_INVOKABLE void setNextTestScript(std::size_t script);
    static std::size_t selectedTestScript();
    // A number below the script count becomes the selection; anything else leaves it.
    static void loadTestScriptSetting(const Settings *settings);

Q_SIGNALS:
    void networkFailure(QString message);
    void pollingTimedOut();
    // Spelled as the interface expects it.
    void userCodeRecieved(QString userCode, QString verificationURI);
    void needsDeviceTokenChanged(bool needsDeviceToken);

public Q_SLOTS:
    void legacyLogin();
    void abortLogin();
    // With an external clock the timer never runs: each doNextStep plays one step.
    void setUseExternalClock(bool external);
    void doNextStep();

private:
    void startStepTimer();

    // The script being played, below kScriptCount.
    std::size_t m_script = 1;
    std::size_t m_step = 0;
    bool m_running = false;
    QTimer m_stepTimer;
    bool m_useExternalClock = false;
    bool m_needsDeviceToken;
};
