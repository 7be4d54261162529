#include "http/backend.h"
#include "http/curl-backend.h"
#include "http/qt-backend.h"

namespace http {

std::unique_ptr<Backend> createDefaultBackend(CacheUsage usage)
{
    if (useCurlBackend())
        return std::make_unique<curl::Backend>(usage);
    return std::make_unique<qt::Backend>(usage);
}

} // namespace http
