#include "state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace localcloud {

namespace {

constexpr int StateVersion = 1;

QString timeText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// Reads the members of one object, remembering the first that is missing or of the wrong type.
class MemberReader
{
public:
    MemberReader(const QJsonValue &value, QString where, QString &error)
        : m_object(value.toObject()), m_where(std::move(where)), m_error(error)
    {
        if (!value.isObject())
            fail(QString());
    }

    QString text(const char *name)
    {
        const QJsonValue value = m_object.value(QLatin1String(name));
        if (!value.isString())
            fail(QLatin1String(name));
        return value.toString();
    }

    QDateTime time(const char *name)
    {
        const QDateTime time = QDateTime::fromString(text(name), Qt::ISODateWithMs);
        if (!time.isValid())
            fail(QLatin1String(name));
        return time.toUTC();
    }

private:
    void fail(const QString &member)
    {
        if (m_error.isEmpty())
            m_error = member.isEmpty() ? m_where : m_where + u'.' + member;
    }

    QJsonObject m_object;
    QString m_where;
    QString &m_error;
};

template<typename T, typename Read>
std::vector<T> readList(const QJsonObject &root, const char *name, QString &error, Read read)
{
    std::vector<T> items;
    const QJsonValue list = root.value(QLatin1String(name));
    if (!list.isArray()) {
        if (error.isEmpty())
            error = QLatin1String(name);
        return items;
    }
    const QJsonArray array = list.toArray();
    for (qsizetype index = 0; index < array.size(); ++index) {
        MemberReader reader(array.at(index), QStringLiteral("%1[%2]").arg(name).arg(index), error);
        items.push_back(read(reader));
    }
    return items;
}

} // namespace

const Account *State::account(const QString &id) const
{
    for (const Account &entry : accounts) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

const Device *State::device(const QString &id) const
{
    for (const Device &entry : devices) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

QByteArray stateToJson(const State &state)
{
    QJsonArray accounts;
    for (const Account &account : state.accounts) {
        accounts.append(QJsonObject {{"id", account.id},
                                     {"name", account.name},
                                     {"nickname", account.nickname},
                                     {"email", account.email},
                                     {"createdAt", timeText(account.createdAt)}});
    }
    QJsonArray devices;
    for (const Device &device : state.devices) {
        devices.append(QJsonObject {{"id", device.id},
                                    {"account", device.accountId},
                                    {"deviceID", device.deviceId},
                                    {"description", device.description},
                                    {"pairedAt", timeText(device.pairedAt)}});
    }
    const QJsonObject root {
        {"version", StateVersion}, {"accounts", accounts}, {"devices", devices}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

pestd::expected<State, QString> stateFromJson(const QByteArray &json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (!document.isObject())
        return pestd::unexpected(
            QStringLiteral("not a JSON object: %1").arg(parseError.errorString()));
    const QJsonObject root = document.object();
    if (root.value("version").toInt(-1) != StateVersion)
        return pestd::unexpected(
            QStringLiteral("unknown version %1").arg(root.value("version").toVariant().toString()));
    QString error;
    State state;
    state.accounts = readList<Account>(root, "accounts", error, [](MemberReader &reader) {
        Account account;
        account.id = reader.text("id");
        account.name = reader.text("name");
        account.nickname = reader.text("nickname");
        account.email = reader.text("email");
        account.createdAt = reader.time("createdAt");
        return account;
    });
    state.devices = readList<Device>(root, "devices", error, [](MemberReader &reader) {
        Device device;
        device.id = reader.text("id");
        device.accountId = reader.text("account");
        device.deviceId = reader.text("deviceID");
        device.description = reader.text("description");
        device.pairedAt = reader.time("pairedAt");
        return device;
    });
    // Earlier versions kept the open codes ("codes"): they are left unread.
    if (!error.isEmpty())
        return pestd::unexpected(QStringLiteral("missing or malformed %1").arg(error));
    return state;
}

} // namespace localcloud
