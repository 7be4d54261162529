#include "backend-module.h"
#include "http-log.h"
#include "http/backend.h"
#include "http/qt-backend.h"

#include "pestd/assert.h"
#include "shared/modules.h"

#include <QCoreApplication>

namespace http {

namespace detail {

namespace {

const qzmodules::Module kCurlModule {kCurlModuleFile, kCurlBackendEntry,
                                     "The transport over libcurl is chosen",
                                     "the Curl HTTP backend", &lcHttpBackend};

} // namespace

CurlBackendEntry loadCurlBackendModule(const QString &path, QString &error)
{
    return reinterpret_cast<CurlBackendEntry>(qzmodules::loadEntry(kCurlModule, path, error));
}

CurlBackendEntry findCurlBackend(const QString &folder, QString &error)
{
    return reinterpret_cast<CurlBackendEntry>(qzmodules::findEntry(kCurlModule, folder, error));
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
