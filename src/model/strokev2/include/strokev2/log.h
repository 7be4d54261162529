#pragma once

// The logging category of the stroke rasterizer and the stroke renderer, "qz.stroke". Only
// warnings and up are enabled by default; its debug lines need a logging rule.

#include <QLoggingCategory>

namespace strokev2 {

Q_DECLARE_LOGGING_CATEGORY(strokeLog)

} // namespace strokev2
