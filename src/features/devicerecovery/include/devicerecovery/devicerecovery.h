#pragma once

// Runs the recovery program to find a tablet in USB recovery mode and to restore or reset it,
// and follows its JSON-lines trace. One run at a time; every run starts from pending results,
// so a failed run never shows an earlier run's success.

#include <QObject>
#include <QString>

#include <memory>
#include <string>
#include <string_view>

namespace processrunner {
class Runner;
}

namespace pefm::libs::recovery {

class DeviceRecovery : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString lastTask READ lastTask NOTIFY lastTaskChanged)
    Q_PROPERTY(
        Result discoverDeviceResult READ discoverDeviceResult NOTIFY discoverDeviceResultChanged)
    Q_PROPERTY(Result recoveryResult READ recoveryResult NOTIFY recoveryResultChanged)

public:
    // Plain enumeration: QML reads the values as DeviceRecovery.OK and so on.
    enum Result { UNEXPECTED_MESSAGE = 0, OK = 1, FAIL = 2, PENDING = 3 };
    Q_ENUM(Result)

    // The recovery program "qz_recover" beside this program.
    explicit DeviceRecovery(QObject *parent = nullptr);
    DeviceRecovery(const QString &programPath, QObject *parent);
    ~DeviceRecovery() override;

    double progress() const { return m_progress; }
    QString lastTask() const { return m_lastTask; }
    Result discoverDeviceResult() const { return m_discoverDeviceResult; }
    Result recoveryResult() const { return m_recoveryResult; }

public Q_SLOTS:
    void discoverDevice();
    void startRecovery(bool keepUserData);

Q_SIGNALS:
    void progressChanged();
    void lastTaskChanged();
    void discoverDeviceFinished();
    void recoveryFinished();
    void discoverDeviceResultChanged();
    void recoveryResultChanged();

private:
    // The runner hands over batches of output that need not end at a line end: whole lines
    // are read one by one, and a trailing piece once it holds a whole object.
    template<typename LineHandler>
    void takeOutput(std::string batch, const LineHandler &handleLine);
    void handleDiscoveryLine(std::string_view line);
    void handleRecoveryLine(std::string_view line, bool keepUserData);

    std::unique_ptr<processrunner::Runner> m_runner;
    double m_progress = 0;
    QString m_lastTask;
    Result m_discoverDeviceResult = PENDING;
    Result m_recoveryResult = PENDING;
    std::string m_pendingOutput;
};

} // namespace pefm::libs::recovery
