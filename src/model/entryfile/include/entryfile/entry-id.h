#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHashFunctions>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <fmt/format.h>

#include <compare>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace entry {

// The name of one library entry and the stem of all its files. Held as UTF-8 bytes and never
// validated: fixed folders use word ids ("trash"), the library folder itself is ".", and new
// entries get random UUIDs without braces.
class Id
{
    Q_GADGET

public:
    Id() = default;
    explicit Id(std::string_view bytes);
    explicit Id(QByteArrayView bytes);
    explicit Id(const char *bytes);
    explicit Id(const std::string &bytes);
    explicit Id(QStringView text);
    explicit Id(const QString &text);
    explicit Id(const QUuid &uuid);

    static Id createUuid();

    Q_INVOKABLE QString toString() const;
    const QByteArray &data() const { return m_bytes; }
    QByteArray toByteArray() const;
    QByteArrayView toByteArrayView() const { return QByteArrayView(m_bytes); }
    std::string toStdString() const { return m_bytes.toStdString(); }

    bool isEmpty() const { return m_bytes.isEmpty(); }
    bool isUuid() const;
    bool isRoot() const;

    friend bool operator==(const Id &a, const Id &b) { return a.m_bytes == b.m_bytes; }
    friend bool operator==(const Id &id, const QUuid &uuid);
    friend std::strong_ordering operator<=>(const Id &a, const Id &b);

    // Lets QML strings stand wherever an id is taken, and ids read in QML as strings.
    static void qmlRegister();

private:
    QByteArray m_bytes;
};

using Ids = std::vector<Id>;

// A new random UUID in the 36-character lower-case form without braces.
QString createUuidString();

inline size_t qHash(const Id &id, size_t seed = 0) noexcept
{
    return ::qHash(id.data(), seed);
}

} // namespace entry

template<>
struct std::hash<entry::Id>
{
    size_t operator()(const entry::Id &id) const noexcept { return entry::qHash(id); }
};

template<>
struct fmt::formatter<entry::Id> : fmt::formatter<fmt::string_view>
{
    auto format(const entry::Id &id, format_context &context) const
    {
        const QByteArray &bytes = id.data();
        return fmt::formatter<fmt::string_view>::format(
            fmt::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), context);
    }
};
