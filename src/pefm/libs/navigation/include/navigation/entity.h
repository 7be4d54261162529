#pragma once

// What the navigation views know of one entity of the library (a folder, a document, a
// page, a place inside a page): its id, a text that the library builds and reads back, and
// the kinds of change the library reports for it.

#include <QMetaType>
#include <QObject>
#include <QString>

namespace pefm::libs::navigation {

class EntityId
{
public:
    EntityId() = default;
    explicit EntityId(QString text) : m_text(std::move(text)) { }

    const QString &toString() const { return m_text; }

    friend bool operator==(const EntityId &, const EntityId &) = default;

private:
    QString m_text;
};

class Entity
{
    Q_GADGET

public:
    enum class ChangedType { Added = 0, Edited = 1, Moved = 2, Removed = 3, TrashState = 4 };
    Q_ENUM(ChangedType)
};

} // namespace pefm::libs::navigation

Q_DECLARE_METATYPE(pefm::libs::navigation::EntityId)
