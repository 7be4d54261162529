#pragma once

// Selective sync: whether an entity's files are kept on this device, in the cloud only, or
// both. The enumeration is what a document's locality request carries to the sync code.

#include <QObject>

namespace pefm::libs::navigation {

class ISelectiveSync : public QObject
{
    Q_OBJECT

public:
    enum class Locality { Synced = 0, RemoteOnly = 1, LocalOnly = 2, Inactive = 3, Cached = 4 };
    Q_ENUM(Locality)

    using QObject::QObject;
    ~ISelectiveSync() override;
};

} // namespace pefm::libs::navigation
