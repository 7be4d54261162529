#pragma once

// Selective sync: whether an entity's files are kept on this device, in the cloud only, or
// both, and the progress of moving them. The locality is what a document's locality
// request carries to the sync code.

#include "navigation/entity.h"

#include <QMetaType>
#include <QObject>

#include <cstdint>

namespace pefm::libs::navigation {

class ISelectiveSync : public QObject
{
    Q_OBJECT

public:
    enum class Locality { Synced = 0, RemoteOnly = 1, LocalOnly = 2, Inactive = 3, Cached = 4 };
    Q_ENUM(Locality)
    enum class ProgressType { Idle = 0, Complete = 1, Uploading = 2, Downloading = 3, Aborted = 4 };
    Q_ENUM(ProgressType)

    struct Progress
    {
        std::int32_t type = 1;
        std::int32_t done = 0;
        std::int32_t total = 0;
    };

    using QObject::QObject;
    ~ISelectiveSync() override;

Q_SIGNALS:
    void progressChanged(pefm::libs::navigation::EntityId id,
                         pefm::libs::navigation::ISelectiveSync::Progress progress);
    void statusChanged(pefm::libs::navigation::EntityId id);
};

} // namespace pefm::libs::navigation

Q_DECLARE_METATYPE(pefm::libs::navigation::ISelectiveSync::Progress)
