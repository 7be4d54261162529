#pragma once

// Who is signed in, as the program and its interface know it: the account's id, names,
// e-mail address, account type, enterprise gateway name, scopes and creation time, and the
// feature toggles those scopes switch on. It fetches nothing: the application fills it from
// the user token's claims and empties it at logout.

#include "user/featuretoggles.h"
#include "user/ilogout.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <fmt/format.h>

#include <cstdint>

namespace pefm::libs::user {

class UserInfo : public QObject, public ILogout
{
    Q_OBJECT
    Q_INTERFACES(pefm::libs::user::ILogout)
    Q_PROPERTY(pefm::libs::user::FeatureToggles *featureToggles READ featureToggles CONSTANT)
    Q_PROPERTY(QString id READ id NOTIFY idChanged)
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
    Q_PROPERTY(QString username READ username NOTIFY usernameChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(
        AccountType accountType READ accountType WRITE setAccountType NOTIFY accountTypeChanged)
    Q_PROPERTY(QString vasselin READ vasselin NOTIFY vasselinChanged)

public:
    enum AccountType { Google = 0, Facebook = 1, Undefined = 2 };
    Q_ENUM(AccountType)

    // One complete profile, as the token's claims give it.
    struct Data
    {
        QString id;
        QString name;
        QString username;
        QString email;
        QStringList scopes;
        QString vasselin;
        QDateTime createdAt;
        AccountType accountType = Undefined;
    };

    explicit UserInfo(QObject *parent = nullptr);
    ~UserInfo() override;

    // Each field signals only when it changes, in the order of the record.
    void updateFromData(const Data &data);

    FeatureToggles *featureToggles() { return &m_featureToggles; }
    const FeatureToggles &featureToggles() const { return m_featureToggles; }
    QString id() const { return m_id; }
    QString name() const { return m_name; }
    QString username() const { return m_username; }
    QString email() const { return m_email; }
    QStringList scopes() const { return m_scopes; }
    QString vasselin() const { return m_vasselin; }
    QDateTime createdAt() const { return m_createdAt; }
    AccountType accountType() const { return m_accountType; }

    // The toggles follow the scopes before scopesChanged is emitted.
    void setScopes(const QStringList &scopes);

    Q_INVOKABLE QString getAccountTypeString() const;
    // Midnights passed since the account was created; 0 while that time is unknown.
    Q_INVOKABLE qint64 daysSinceCreation() const;

    void logout() override;

Q_SIGNALS:
    void idChanged(QString id);
    void nameChanged(QString name);
    void usernameChanged(QString username);
    void emailChanged(QString email);
    void accountTypeChanged();
    void vasselinChanged(QString vasselin);
    void scopesChanged(QStringList scopes);
    void createdAtChanged(QDateTime createdAt);

public Q_SLOTS:
    void setId(const QString &id);
    void setName(const QString &name);
    void setUsername(const QString &username);
    void setEmail(const QString &email);
    void setVasselin(const QString &vasselin);
    void setAccountType(pefm::libs::user::UserInfo::AccountType accountType);
    void setCreatedAt(const QDateTime &createdAt);

private:
    QString m_id;
    QString m_name;
    QString m_username;
    QString m_email;
    QStringList m_scopes;
    QString m_vasselin;
    QDateTime m_createdAt;
    AccountType m_accountType = Undefined;
    FeatureToggles m_featureToggles;
};

// The device description that pairing sends: "emulator", "desktop" or "mobile" for the
// client kinds 0 to 2, nothing for any other, followed by "-windows"; in lower case.
QString deviceDescription(int clientKind);

} // namespace pefm::libs::user

template<>
struct fmt::formatter<pefm::libs::user::UserInfo::Data>
{
    constexpr auto parse(format_parse_context &context) { return context.begin(); }
    format_context::iterator format(const pefm::libs::user::UserInfo::Data &data,
                                    format_context &context) const;
};
