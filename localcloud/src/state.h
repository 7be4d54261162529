#pragma once

// What the service remembers across restarts: the accounts and the devices paired with them.
// Written whole as one JSON document. One-time codes are not kept: a restart issues new ones.

#include "pestd/expected.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

namespace localcloud {

struct Account
{
    QString id;
    QString name;
    QString nickname;
    QString email;
    QDateTime createdAt;

    friend bool operator==(const Account &, const Account &) = default;
};

struct Device
{
    // The service's own id of the pairing; device tokens carry it.
    QString id;
    QString accountId;
    // What the device sent when it paired.
    QString deviceId;
    QString description;
    QDateTime pairedAt;

    friend bool operator==(const Device &, const Device &) = default;
};

struct OneTimeCode
{
    QString code;
    QString accountId;
    QDateTime expiresAt;

    friend bool operator==(const OneTimeCode &, const OneTimeCode &) = default;
};

struct State
{
    std::vector<Account> accounts;
    std::vector<Device> devices;

    const Account *account(const QString &id) const;
    const Device *device(const QString &id) const;

    friend bool operator==(const State &, const State &) = default;
};

QByteArray stateToJson(const State &state);
// Refuses documents of another version and members of the wrong type, naming the first.
pestd::expected<State, QString> stateFromJson(const QByteArray &json);

} // namespace localcloud
