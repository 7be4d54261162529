#include "user/userinfo.h"

#include "user-log.h"

#include "shared/enum-format.h"

namespace pefm::libs::user {

using detail::lcUserInfo;

namespace {

QString userFieldText(const QString &text)
{
    return text;
}

QString userFieldText(const QDateTime &time)
{
    return time.toString(Qt::ISODateWithMs);
}

std::string_view personalFieldText(const QString &text)
{
    return text.isEmpty() ? std::string_view() : std::string_view("<hidden>");
}

std::string userFieldText(UserInfo::AccountType type)
{
    return fmt::format("{}", type);
}

// A null string equals an empty one here, as everywhere in Qt's comparison.
template<typename T, typename Text>
bool changeField(std::string_view label, T &field, const T &value, Text text)
{
    if (field == value)
        return false;
    LOG_DEBUG(lcUserInfo, "{} changed from: {} to: {}", label, text(field), text(value));
    field = value;
    return true;
}

template<typename T>
bool changeUserField(std::string_view label, T &field, const T &value)
{
    return changeField(label, field, value, [](const T &text) { return userFieldText(text); });
}

// The account's identity (id, names, e-mail address) stays out of the log: whoever reads a
// log must not learn whose it is. Whether a field is set is all that a reader needs.
bool changePersonalField(std::string_view label, QString &field, const QString &value)
{
    return changeField(label, field, value, personalFieldText);
}

} // namespace

UserInfo::UserInfo(QObject *parent) : QObject(parent) { }

UserInfo::~UserInfo() = default;

void UserInfo::updateFromData(const Data &data)
{
    LOG_DEBUG(lcUserInfo, "update called with: {}", data);
    setId(data.id);
    setName(data.name);
    setUsername(data.username);
    setEmail(data.email);
    setScopes(data.scopes);
    setVasselin(data.vasselin);
    setCreatedAt(data.createdAt);
    setAccountType(data.accountType);
}

void UserInfo::setId(const QString &id)
{
    if (changePersonalField("Id", m_id, id))
        Q_EMIT idChanged(m_id);
}

void UserInfo::setName(const QString &name)
{
    if (changePersonalField("Name", m_name, name))
        Q_EMIT nameChanged(m_name);
}

void UserInfo::setUsername(const QString &username)
{
    if (changePersonalField("Username", m_username, username))
        Q_EMIT usernameChanged(m_username);
}

void UserInfo::setEmail(const QString &email)
{
    if (changePersonalField("Email", m_email, email))
        Q_EMIT emailChanged(m_email);
}

void UserInfo::setVasselin(const QString &vasselin)
{
    if (changeUserField("Vasselin", m_vasselin, vasselin))
        Q_EMIT vasselinChanged(m_vasselin);
}

void UserInfo::setAccountType(AccountType accountType)
{
    if (changeUserField("AccountType", m_accountType, accountType))
        Q_EMIT accountTypeChanged();
}

void UserInfo::setCreatedAt(const QDateTime &createdAt)
{
    if (changeUserField("CreatedAt", m_createdAt, createdAt))
        Q_EMIT createdAtChanged(m_createdAt);
}

void UserInfo::setScopes(const QStringList &scopes)
{
    if (m_scopes == scopes)
        return;
    LOG_DEBUG(lcUserInfo, "Scopes changed from: [{}] to: [{}]", m_scopes.join(u", "),
              scopes.join(u", "));
    m_scopes = scopes;
    m_featureToggles.parseScopes(m_scopes);
    Q_EMIT scopesChanged(m_scopes);
}

QString UserInfo::getAccountTypeString() const
{
    return QString::fromUtf8(QMetaEnum::fromType<AccountType>().valueToKey(m_accountType));
}

qint64 UserInfo::daysSinceCreation() const
{
    if (!m_createdAt.isValid())
        return 0;
    return m_createdAt.daysTo(QDateTime::currentDateTime());
}

void UserInfo::logout()
{
    LOG_DEBUG(lcUserInfo, "Clearing user token");
    setId(QString());
    setName(QString());
    setUsername(QString());
    setEmail(QString());
    setAccountType(Undefined);
    setCreatedAt(QDateTime());
    setScopes(QStringList());
    setVasselin(QString());
}

QString deviceDescription(int clientKind)
{
    QString kind;
    switch (clientKind) {
    case 0:
        kind = QStringLiteral("emulator");
        break;
    case 1:
        kind = QStringLiteral("desktop");
        break;
    case 2:
        kind = QStringLiteral("mobile");
        break;
    default:
        break;
    }
    return (kind + QStringLiteral("-windows")).toLower();
}

} // namespace pefm::libs::user

fmt::format_context::iterator fmt::formatter<pefm::libs::user::UserInfo::Data>::format(
    const pefm::libs::user::UserInfo::Data &data, format_context &context) const
{
    return fmt::format_to(context.out(),
                          "UserInfo::Data{{.id = {}, .name = {}, .username = {}, .email = {}, "
                          ".scopes = [{}], .vasselin = {}, .createdAt = {}, .accountType = {:s}}}",
                          pefm::libs::user::personalFieldText(data.id),
                          pefm::libs::user::personalFieldText(data.name),
                          pefm::libs::user::personalFieldText(data.username),
                          pefm::libs::user::personalFieldText(data.email), data.scopes.join(u", "),
                          data.vasselin, data.createdAt.toString(Qt::ISODateWithMs),
                          data.accountType);
}
