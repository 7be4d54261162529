#pragma once

// The interfaces through which a library front end is driven without knowing the store
// behind it: browsing entities and watching tags. Signals only; implementations add the
// operations of their store.

#include "navigation/entity.h"
#include "navigation/iintegration.h"

#include <QObject>
#include <QString>

namespace pefm::libs::navigation {

class INavigator : public integrations::core::IIntegration
{
    Q_OBJECT

public:
    using IIntegration::IIntegration;
    ~INavigator() override;

Q_SIGNALS:
    void entityChanged(pefm::libs::navigation::EntityId id,
                       pefm::libs::navigation::Entity::ChangedType type);
    void entitiesChanged();
    void entityTreeLoaded(pefm::libs::navigation::NavigationId id,
                          pefm::libs::navigation::EntityId entityId,
                          pefm::libs::navigation::EntityId parentId);
    void errorMessage(pefm::libs::navigation::NavigationId id, QString message);
    void folderShortcutResolved(pefm::libs::navigation::EntityId sourceId,
                                pefm::libs::navigation::EntityId targetId);
};

class ITagNavigator : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~ITagNavigator() override;

Q_SIGNALS:
    void tagsChanged() const;
};

} // namespace pefm::libs::navigation
