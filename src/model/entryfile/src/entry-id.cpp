#include "entryfile/entry-id.h"

#include <QMetaType>

#include <algorithm>
#include <cstring>

namespace entry {

Id::Id(std::string_view bytes) : m_bytes(bytes.data(), static_cast<qsizetype>(bytes.size())) { }

Id::Id(QByteArrayView bytes) : m_bytes(bytes.toByteArray()) { }

Id::Id(const char *bytes) : Id(QByteArrayView(bytes)) { }

Id::Id(const std::string &bytes) : Id(std::string_view(bytes)) { }

Id::Id(QStringView text) : m_bytes(text.toUtf8()) { }

Id::Id(const QString &text) : m_bytes(text.toUtf8()) { }

Id::Id(const QUuid &uuid) : m_bytes(uuid.toByteArray(QUuid::WithoutBraces)) { }

Id Id::createUuid()
{
    return Id(createUuidString());
}

QString Id::toString() const
{
    return QString::fromUtf8(m_bytes);
}

QByteArray Id::toByteArray() const
{
    // A copy that owns its buffer, so the caller may change it without touching the id.
    return QByteArray(m_bytes.constData(), m_bytes.size());
}

bool Id::isUuid() const
{
    return !QUuid::fromString(QString::fromUtf8(m_bytes)).isNull();
}

bool Id::isRoot() const
{
    return m_bytes == QByteArrayView(".");
}

bool operator==(const Id &id, const QUuid &uuid)
{
    return id.m_bytes == uuid.toByteArray(QUuid::WithoutBraces);
}

std::strong_ordering operator<=>(const Id &a, const Id &b)
{
    const auto common = static_cast<size_t>(std::min(a.m_bytes.size(), b.m_bytes.size()));
    // memcmp compares as unsigned char, which is the order ids sort in everywhere.
    const int prefix
        = common == 0 ? 0 : std::memcmp(a.m_bytes.constData(), b.m_bytes.constData(), common);
    if (prefix != 0)
        return prefix < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.m_bytes.size() <=> b.m_bytes.size();
}

void Id::qmlRegister()
{
    // Registering a converter twice is refused by Qt (with a warning), so do it once.
    static const bool registered = [] {
        QMetaType::registerConverter<QString, Id>([](const QString &text) { return Id(text); });
        QMetaType::registerConverter<Id, QString>(&Id::toString);
        return true;
    }();
    Q_UNUSED(registered);
}

QString createUuidString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace entry
