/*
 * Runs a QML callback and passes on its error text; nullopt also covers a value not callable.
 */
#include "jscallback.h"

namespace pefm::libs::library {

std::optional<QString> callJSCallback(QJSValue callback)
{
    if (!callback.isCallable())
        return std::nullopt;
    const QJSValue result = callback.call();
    if (result.isError())
        return result.toString();
    return std::nullopt;
}

} // namespace pefm::libs::library
