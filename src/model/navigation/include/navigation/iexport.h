#pragma once

// Export and import of entities, and asynchronous search, as a front end sees them: the
// states, the small records their signals carry and the signals.

#include "navigation/entity.h"

#include <QList>
#include <QMetaType>
#include <QObject>

#include <cstdint>
#include <variant>

namespace pefm::libs::navigation {

class IExport : public QObject
{
    Q_OBJECT

public:
    enum class Status { Complete = 0, Exporting = 1 };
    Q_ENUM(Status)

    struct Progress
    {
        std::int32_t done = 0;
        std::int32_t total = 0;
    };
    struct Success
    {
        friend bool operator==(const Success &, const Success &) = default;
    };
    struct Error
    {
        std::int32_t code = 0;
        friend bool operator==(const Error &, const Error &) = default;
    };
    using Result = std::variant<Success, Error>;

    using QObject::QObject;
    ~IExport() override;

Q_SIGNALS:
    void progressChanged(pefm::libs::navigation::EntityId id,
                         pefm::libs::navigation::IExport::Progress progress);
    void exportComplete(pefm::libs::navigation::IExport::Result result);
    void importComplete(pefm::libs::navigation::IExport::Result result);
};

class ISearch
{
public:
    using SearchResults = QList<EntityId>;
};

struct SearchStats
{
    std::int64_t elapsed = 0;
    std::int32_t resultCount = -1;
    std::int32_t flags = 0;
};

class IAsyncSearch : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")

public:
    enum class Availability {
        NotEligible = 0,
        Eligible = 1,
        Retrieving = 2,
        Ajour = 3,
        Problem = 4
    };
    Q_ENUM(Availability)

    using QObject::QObject;
    ~IAsyncSearch() override;

Q_SIGNALS:
    void searchResultsChanged(pefm::libs::navigation::ISearch::SearchResults receivedResults);
    void searchCompleted(pefm::libs::navigation::SearchStats stats);
};

// The entity interfaces that are no Qt objects: a class implements one by deriving from
// QObject first and the interface second, and declares it with Q_INTERFACES, so that a cast
// of the Qt object to the interface's name yields the interface part.
class IEntityAction
{
public:
    virtual ~IEntityAction() = default;
};

class IEntityInfo
{
public:
    virtual ~IEntityInfo() = default;
};

class IOpen
{
public:
    virtual ~IOpen() = default;
};

} // namespace pefm::libs::navigation

Q_DECLARE_INTERFACE(pefm::libs::navigation::IEntityAction, "pefm::libs::navigation::IEntityAction")
Q_DECLARE_INTERFACE(pefm::libs::navigation::IEntityInfo, "pefm::libs::navigation::IEntityInfo")
Q_DECLARE_INTERFACE(pefm::libs::navigation::IOpen, "pefm::libs::navigation::IOpen")

Q_DECLARE_METATYPE(pefm::libs::navigation::IExport::Progress)
Q_DECLARE_METATYPE(pefm::libs::navigation::IExport::Result)
Q_DECLARE_METATYPE(pefm::libs::navigation::SearchStats)
