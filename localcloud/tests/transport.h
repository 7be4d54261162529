/*
 * Lets a parameterized test run the same request over Qt's network classes and over libcurl. The
 * Transport value picks the backend and labels the test, and LayerAnswer gathers what came back in
 * plain fields, so that one set of checks fits both.
 */
#pragma once

// The two transports of the program's request layer, as the parameter of the tests that run
// over each.

#include "localcloud/testing/client-settings.h"
#include "localcloud/testing/server.h"

#include "http/backend.h"
#include "http/cloud-error-codes.h"
#include "http/curl-backend.h"
#include "http/qt-backend.h"
#include "http/reply.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace lctest {

enum class Transport { Qt, Curl };

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Transport.
inline void PrintTo(Transport transport, std::ostream *out)
{
    *out << (transport == Transport::Qt ? "Qt" : "libcurl");
}

// Becomes part of the test's name, where GoogleTest allows only letters, digits and underscores.
inline std::string transportName(const ::testing::TestParamInfo<Transport> &info)
{
    return info.param == Transport::Qt ? "Qt" : "Curl";
}

// Neither backend gets a disk cache, so an answer can't come from what an earlier run stored
// there.
inline std::unique_ptr<http::Backend> makeBackend(Transport transport)
{
    if (transport == Transport::Qt)
        return std::make_unique<http::qt::Backend>(http::CacheUsage::NoDiskCache);
    return std::make_unique<http::curl::Backend>(http::CacheUsage::NoDiskCache);
}

using localcloud::testing::forgetRequestTarget;
using localcloud::testing::pointRequestsAt;

// What the reply callback saw.
struct LayerAnswer
{
    // Stays false until of() fills the struct, which tells a callback that never ran from an
    // answer with empty fields.
    bool arrived = false;
    std::optional<int> status;
    std::optional<http::Error> error;
    QByteArray contentType;
    QByteArray tokenTtlHint;
    QByteArray checksum;
    QByteArray acceptRanges;
    QByteArray body;
    std::optional<http::CloudError> problem;

    // The values are matched to the fields by position, so a new or moved field needs the same
    // change here.
    static LayerAnswer of(const http::Reply &reply)
    {
        return {true,
                reply.statusCode(),
                reply.error(),
                reply.header(http::Header::contentType),
                reply.header(http::Header::qzTokenTtlHint),
                reply.header(http::Header::xGoogHash),
                reply.header(http::Header::acceptRanges),
                reply.readAll(),
                reply.errorBody()};
    }
    // Empty when the reply carried no problem.
    std::string problemId() const
    {
        return problem ? std::string(http::cloudErrorId(*problem)) : std::string();
    }
};

} // namespace lctest
