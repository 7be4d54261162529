#include "shared/modules.h"

#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

namespace qzmodules {

void *loadEntry(const Module &module, const QString &path, QString &error)
{
    const QString need = QString::fromUtf8(module.need);
    if (!QFileInfo::exists(path)) {
        error = QStringLiteral("%1, and its module %2 is missing: it belongs beside the program")
                    .arg(need, path);
        return nullptr;
    }
    // Kept to the end: what is made from it may live that long. Its symbols stay its own,
    // out of the lookups of libraries loaded after it.
    QLibrary library(path);
    if (!library.load()) {
        error = QStringLiteral("%1, and its module %2 could not be loaded: %3")
                    .arg(need, path, library.errorString());
        return nullptr;
    }
    const auto entry = reinterpret_cast<void *>(library.resolve(module.entry));
    if (!entry) {
        error = QStringLiteral("%1, and its module %2 has no entry %3")
                    .arg(need, path, QLatin1String(module.entry));
        return nullptr;
    }
    LOG_INFO(*module.category, "Loaded {} from {}", module.what, path);
    return entry;
}

void *findEntry(const Module &module, const QString &folder, QString &error)
{
    if (void *own = ::dlsym(RTLD_DEFAULT, module.entry))
        return own;
    return loadEntry(module, folder + QLatin1Char('/') + QLatin1String(module.file), error);
}

} // namespace qzmodules
