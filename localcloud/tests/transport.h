#pragma once

// The two transports of the program's request layer, as the parameter of the tests that run
// over each.

#include "http/backend.h"
#include "http/curl-backend.h"
#include "http/qt-backend.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace lctest {

enum class Transport { Qt, Curl };

inline void PrintTo(Transport transport, std::ostream *out)
{
    *out << (transport == Transport::Qt ? "Qt" : "libcurl");
}

inline std::string transportName(const ::testing::TestParamInfo<Transport> &info)
{
    return info.param == Transport::Qt ? "Qt" : "Curl";
}

inline std::unique_ptr<http::Backend> makeBackend(Transport transport)
{
    if (transport == Transport::Qt)
        return std::make_unique<http::qt::Backend>(http::CacheUsage::NoDiskCache);
    return std::make_unique<http::curl::Backend>(http::CacheUsage::NoDiskCache);
}

} // namespace lctest
