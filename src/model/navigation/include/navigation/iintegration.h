#pragma once

// The base of every integration a library front end talks to: only its enumerations.

#include <QObject>

namespace pefm::libs::integrations::core {

class IIntegration : public QObject
{
    Q_OBJECT

public:
    enum class ChangedType { Added = 0, Edited = 1, Removed = 2 };
    Q_ENUM(ChangedType)
    enum class ProviderType {
        QzCloud = 0,
        Storage = 1,
        NoteTaking = 2,
        Messaging = 3,
        Calendar = 4
    };
    Q_ENUM(ProviderType)

    using QObject::QObject;
    ~IIntegration() override;
};

} // namespace pefm::libs::integrations::core
