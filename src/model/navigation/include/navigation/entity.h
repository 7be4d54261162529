#pragma once

// What the navigation views know of one entity of the library (a folder, a document, a
// page, a place inside a page) and of a place in a navigation tree: opaque ids whose text
// the library builds and reads back, and the kinds of entity and change the library
// reports. An empty text means that there is no id.

#include <QDebug>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
// Only the registration macros, which need no QML library.
#include <QtQmlIntegration/qqmlintegration.h>

#include <fmt/format.h>

#include <compare>

namespace pefm::libs::navigation {

namespace detail {

// The two id types share their shape; the tag keeps them from mixing.
template<typename Tag>
class OpaqueId
{
public:
    OpaqueId() = default;
    explicit OpaqueId(QString text) : m_text(std::move(text)) { }

    // The text as it is, empty for no id.
    const QString &id() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }
    // The text, or "INVALID_ID" for no id, as logs and source ids write it.
    QString toString() const { return m_text.isEmpty() ? QStringLiteral("INVALID_ID") : m_text; }

    friend bool operator==(const OpaqueId &a, const OpaqueId &b) { return a.m_text == b.m_text; }
    friend std::strong_ordering operator<=>(const OpaqueId &a, const OpaqueId &b)
    {
        const int order = QString::compare(a.m_text, b.m_text, Qt::CaseSensitive);
        return order < 0
            ? std::strong_ordering::less
            : (order > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
    }

private:
    QString m_text;
};

} // namespace detail

class EntityId : public detail::OpaqueId<struct EntityIdTag>
{
    Q_GADGET
    QML_VALUE_TYPE(entityId)

public:
    using OpaqueId::OpaqueId;
};

class NavigationId : public detail::OpaqueId<struct NavigationIdTag>
{
    Q_GADGET
    QML_VALUE_TYPE(navigationId)

public:
    using OpaqueId::OpaqueId;
};

inline size_t qHash(const EntityId &id, size_t seed = 0)
{
    return qHash(id.id(), seed);
}
inline size_t qHash(const NavigationId &id, size_t seed = 0)
{
    return qHash(id.id(), seed);
}

inline QDebug operator<<(QDebug debug, const EntityId &id)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << id.toString();
    return debug;
}

inline QDebug operator<<(QDebug debug, const NavigationId &id)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << id.toString();
    return debug;
}

// The kinds of entity and of change. Only declared here; the library fills them in.
class Entity : public QObject
{
    Q_OBJECT

public:
    enum class Type { Folder = 1, File = 2, Page = 3, Content = 4 };
    Q_ENUM(Type)
    enum class FileType { QzDocument = 0, Pdf = 1, Epub = 2, Unsupported = 3 };
    Q_ENUM(FileType)
    enum class ChangedType { Added = 0, Edited = 1, Moved = 2, Removed = 3, TrashState = 4 };
    Q_ENUM(ChangedType)

    using QObject::QObject;
    ~Entity() override;
};

// Registers the ids and the list of entity ids with the meta-type system, so that signals
// carry them across threads and QML reads the list as a sequence.
void registerNavigationTypes();

} // namespace pefm::libs::navigation

Q_DECLARE_METATYPE(pefm::libs::navigation::EntityId)
Q_DECLARE_METATYPE(pefm::libs::navigation::NavigationId)

template<>
struct fmt::formatter<pefm::libs::navigation::EntityId> : fmt::formatter<fmt::string_view>
{
    auto format(const pefm::libs::navigation::EntityId &id, format_context &context) const
    {
        const QByteArray text = id.toString().toUtf8();
        return fmt::format_to(context.out(), "EntityId{{{}}}",
                              fmt::string_view(text.constData(), size_t(text.size())));
    }
};

template<>
struct fmt::formatter<pefm::libs::navigation::NavigationId> : fmt::formatter<fmt::string_view>
{
    auto format(const pefm::libs::navigation::NavigationId &id, format_context &context) const
    {
        const QByteArray text = id.toString().toUtf8();
        return fmt::format_to(context.out(), "NavigationId{{{}}}",
                              fmt::string_view(text.constData(), size_t(text.size())));
    }
};
