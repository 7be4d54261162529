#pragma once

// The program's place in the cloud for the interface: the login host of the chosen service
// environment, where the user gets a one-time code, and the user-agent text.

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

class AbstractNetworkClient : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString loginUrl READ loginUrl NOTIFY serviceEnvironmentChanged)
    Q_PROPERTY(QByteArray userAgent READ userAgent NOTIFY userAgentChanged)

public:
    using QObject::QObject;
    ~AbstractNetworkClient() override;

    virtual void updateOsVersion() = 0;
    virtual QString loginUrl() const = 0;
    virtual void setServiceEnvironment(const QString &environment) = 0;
    virtual void setVersion(const QString &version) = 0;
    virtual void applyUserAgent(QNetworkRequest &request) const = 0;
    virtual QByteArray userAgent() const = 0;

Q_SIGNALS:
    void serviceEnvironmentChanged();
    void userAgentChanged();
};

class NetworkClient : public AbstractNetworkClient
{
    Q_OBJECT

public:
    explicit NetworkClient(QObject *parent = nullptr);
    ~NetworkClient() override;

    void updateOsVersion() override;
    // Host with an optional port, no scheme. Each environment's host is the setting
    // "Network/LoginHost/<environment>"; the stand-in on this machine is addressed by the
    // name the settings give its environment (its host and port) or by "localhost".
    QString loginUrl() const override;
    void setServiceEnvironment(const QString &environment) override;
    void setVersion(const QString &version) override;
    void applyUserAgent(QNetworkRequest &request) const override;
    QByteArray userAgent() const override;

Q_SIGNALS:
    void configurationChanged();

private:
    QString m_version;
    QString m_osVersion;
    QString m_serviceEnvironment = QStringLiteral("production");
};
