#pragma once

// Where a program finds the transport over libcurl: linked into it (the tests link it), or
// in the module qz_http_curl beside it, loaded the first time the transport is chosen, so
// that libcurl and the thirty libraries it loads are not loaded at every start.

#include "http/backend.h"

#include <QString>

namespace http::detail {

// The module's file, in the program's own folder.
inline constexpr char kCurlModuleFile[] = "qz_http_curl.so";
inline constexpr char kCurlBackendEntry[] = "qz_http_curl_backend";

using CurlBackendEntry = Backend *(*)(CacheUsage);

// The program's own entry when it links the transport, else the module's in `folder`. Null
// when neither is there, with the reason, which names the module's file, in `error`.
CurlBackendEntry findCurlBackend(const QString &folder, QString &error);
// The entry of the module file at `path`; null with the reason in `error` when the file is
// missing, is no library the loader can load, or has no entry.
CurlBackendEntry loadCurlBackendModule(const QString &path, QString &error);

} // namespace http::detail

// The transport's entry, by a name without C++'s mangling so that a program and the module
// look it up alike: a new transport, owned by the caller.
extern "C" http::Backend *qz_http_curl_backend(http::CacheUsage usage);
