#pragma once

// The completion callbacks that QML hands to the controllers.

#include <QJSValue>
#include <QString>

#include <optional>

namespace pefm::libs::library {

// Calls the callback with no arguments; a value that is not a function is not called. The
// text of the error when the call raised one or returned an Error object.
std::optional<QString> callJSCallback(QJSValue callback);

} // namespace pefm::libs::library
