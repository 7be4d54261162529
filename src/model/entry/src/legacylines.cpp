#include "entry/legacylines.h"

#include "filesystem/file-system.h"

#include <mutex>

namespace {

std::mutex g_converterMutex;
LegacyLinesConverter g_converter;

} // namespace

void setLegacyLinesConverter(LegacyLinesConverter converter)
{
    std::lock_guard guard(g_converterMutex);
    g_converter = std::move(converter);
}

bool hasLegacyLinesFile(const entry::Files &files)
{
    return FileSystem::instance().exists(files.legacyLinesPath());
}

std::optional<bool> convertLegacyLines(const entry::Files &files)
{
    if (!hasLegacyLinesFile(files))
        return true;
    LegacyLinesConverter converter;
    {
        std::lock_guard guard(g_converterMutex);
        converter = g_converter;
    }
    if (!converter)
        return std::nullopt;
    return converter(files);
}
