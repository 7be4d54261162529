#pragma once

// The updater: the installation's update UUID, the update channel and the feed address. This
// build is updated by the system's package manager, so its updater never offers an update; it
// keeps the identity and the feed address that other builds send.

#include <QObject>
#include <QString>
#include <QUrl>

class AbstractSparkle : public QObject
{
    Q_OBJECT

public:
    // Reads the update UUID ("UpdateUUID"), or makes a braced one. A new one is stored at the
    // first update check or at the end, whichever comes first: a first start's settings file
    // is then written after its first frame, not before it.
    explicit AbstractSparkle(QObject *parent = nullptr);
    ~AbstractSparkle() override;

    QString updateChannel() const { return m_updateChannel; }
    void setUpdateChannel(const QString &channel) { m_updateChannel = channel; }
    QString updateUuid() const { return m_updateUuid; }

    QUrl appcastUrl() const;

    virtual void start() = 0;
    virtual QString platformName() const = 0;
    virtual void checkUpdateWithUiAndInstall() = 0;

protected:
    // Stores a new update UUID, once.
    void storeUpdateUuid();

private:
    QString m_updateChannel;
    QString m_updateUuid;
    bool m_updateUuidUnsaved = false;
};

class SparkleLinux : public AbstractSparkle
{
    Q_OBJECT

public:
    // Forgets a version the user chose to skip, so it is offered again.
    SparkleLinux();

    // Schedules the first interactive check one second after the event loop starts.
    void start() override;
    QString platformName() const override { return QStringLiteral("CorvantineWindows"); }
    // Reports that no update is offered: the package manager updates this build.
    void checkUpdateWithUiAndInstall() override;
};
