#include "backend-module.h"
#include "http-log.h"
#include "http/backend.h"
#include "http/qt-backend.h"

#include "pestd/assert.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

namespace http {

namespace detail {

CurlBackendEntry loadCurlBackendModule(const QString &path, QString &error)
{
    if (!QFileInfo::exists(path)) {
        error = QStringLiteral("The transport over libcurl is chosen, and its module %1 is "
                               "missing: it belongs beside the program")
                    .arg(path);
        return nullptr;
    }
    // Loaded once and kept to the end: transports made from it may live that long. Its
    // symbols stay its own, out of the lookups of libraries loaded after it.
    QLibrary module(path);
    if (!module.load()) {
        error = QStringLiteral("The transport over libcurl is chosen, and its module %1 "
                               "could not be loaded: %2")
                    .arg(path, module.errorString());
        return nullptr;
    }
    auto entry = reinterpret_cast<CurlBackendEntry>(module.resolve(kCurlBackendEntry));
    if (!entry) {
        error = QStringLiteral("The transport over libcurl is chosen, and its module %1 has "
                               "no entry %2")
                    .arg(path, QLatin1String(kCurlBackendEntry));
        return nullptr;
    }
    LOG_INFO(lcHttpBackend, "Loaded the Curl HTTP backend from {}", path);
    return entry;
}

CurlBackendEntry findCurlBackend(const QString &folder, QString &error)
{
    if (void *own = ::dlsym(RTLD_DEFAULT, kCurlBackendEntry))
        return reinterpret_cast<CurlBackendEntry>(own);
    return loadCurlBackendModule(folder + QLatin1Char('/') + QLatin1String(kCurlModuleFile), error);
}

} // namespace detail

std::unique_ptr<Backend> createDefaultBackend(CacheUsage usage)
{
    if (useCurlBackend()) {
        QString error;
        const detail::CurlBackendEntry entry
            = detail::findCurlBackend(QCoreApplication::applicationDirPath(), error);
        // The person chose this transport: the other one in its place would not be their
        // choice, and a program without its module is not whole.
        PESTD_ASSERT(entry, "{}", error.toStdString());
        return std::unique_ptr<Backend>(entry(usage));
    }
    return std::make_unique<qt::Backend>(usage);
}

} // namespace http
