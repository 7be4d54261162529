/*
 * Exports a C-named factory whose caller owns the returned backend.
 */
#include "../backend-module.h"
#include "http/curl-backend.h"

extern "C" __attribute__((visibility("default"))) http::Backend *
qz_http_curl_backend(http::CacheUsage usage)
{
    return new http::curl::Backend(usage);
}
