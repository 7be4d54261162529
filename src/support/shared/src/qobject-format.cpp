#include "shared/qobject-format.h"

#include "shared/formatters.h"

#include <QMetaObject>

std::string formatQObject(const QObject *object)
{
    if (object == nullptr)
        return "QObject(0x0)";
    // A void pointer prints as 0x and lower-case digits without leading zeros.
    const void *address = object;
    const char *className = object->metaObject()->className();
    const QString name = object->objectName();
    if (name.isEmpty())
        return fmt::format("{}({})", className, address);
    return fmt::format("{}({}, name = {:?})", className, address, name);
}
