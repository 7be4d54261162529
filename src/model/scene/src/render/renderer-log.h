#pragma once

// The tile renderer's category, "qz.scene.renderer", shared by the viewport and the tile
// image pool. Only warnings and up are enabled by default.

#include "shared/log.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QString>

namespace scene::renderer {

Q_DECLARE_LOGGING_CATEGORY(lcRenderer)

// A Qt value in a log line as QDebug prints it ("QSize(512, 512)"), printed only when the
// line is written, so a disabled debug line costs no text.
template<typename T>
struct DebugPrinted
{
    const T &value;
};

template<typename T>
DebugPrinted<T> debugPrinted(const T &value)
{
    return DebugPrinted<T> {value};
}

} // namespace scene::renderer

template<typename T>
struct fmt::formatter<scene::renderer::DebugPrinted<T>> : fmt::formatter<QString>
{
    auto format(const scene::renderer::DebugPrinted<T> &printed, format_context &context) const
    {
        QString text;
        QDebug(&text).nospace() << printed.value;
        return fmt::formatter<QString>::format(text, context);
    }
};
