#include "http/request.h"

#include "filesystem/file-system.h"
#include "filesystem/file.h"

#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"

#include <gtest/gtest.h>

namespace {

using http::AuthMode;
using http::Header;
using http::Request;
using http::RequestMethod;

TEST(RequestPath, putsASlashInFrontAndKeepsBlanksAndPercentSigns)
{
    const std::pair<const char *, const char *> rows[] = {
        {"sync/v4/root", "/sync/v4/root"},
        {"/sync/v4/root", "/sync/v4/root"},
        {"", "/"},
        {"/a b/100%", "/a b/100%"},
    };
    for (const auto &[endpoint, path] : rows) {
        const Request request(RequestMethod::Get, endpoint, AuthMode::None);
        EXPECT_EQ(request.url().path(), QString::fromUtf8(path)) << '"' << endpoint << '"';
    }
    const Request encoded(RequestMethod::Get, "/a b/100%", AuthMode::None);
    EXPECT_EQ(encoded.url().toEncoded(), QByteArray("/a%20b/100%25"));
}

TEST(RequestId, countsUpAndTravelsWithCopies)
{
    const Request first(RequestMethod::Get, "/", AuthMode::None);
    const Request second(RequestMethod::Get, "/", AuthMode::None);
    EXPECT_EQ(static_cast<std::uint32_t>(second.id()), static_cast<std::uint32_t>(first.id()) + 1);
    const Request copy = second;
    EXPECT_EQ(copy.id(), second.id());
}

TEST(RequestHeaders, keepTheLastValueInIdOrder)
{
    Request request(RequestMethod::Get, "/", AuthMode::None);
    request.setHeader(Header::userAgent, "a").setHeader(Header::accept, "b");
    request.setHeader(Header::userAgent, "c");
    ASSERT_EQ(request.headers().size(), 2u);
    EXPECT_EQ(request.headers().begin()->first, Header::accept);
    EXPECT_EQ(request.header(Header::userAgent), "c");
    EXPECT_EQ(request.header(Header::range), "");
    EXPECT_FALSE(request.hasHeader(Header::range));
}

TEST(RequestRemoveAuthorization, writesOnlyWhenThereIsSomethingToRemove)
{
    qztest::CategoryLogCapture log("qz.http.request", true);
    Request plain(RequestMethod::Get, "/", AuthMode::None);
    plain.removeAuthorization();
    EXPECT_TRUE(log.records().empty());

    Request explicitHeader(RequestMethod::Get, "/", AuthMode::None);
    explicitHeader.setHeader(Header::authorization, "Bearer x");
    explicitHeader.removeAuthorization();
    EXPECT_FALSE(explicitHeader.hasHeader(Header::authorization));
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0], "Remove authorization for request");

    Request token(RequestMethod::Get, "/", AuthMode::Token);
    token.removeAuthorization();
    EXPECT_EQ(token.authMode(), AuthMode::None);
    token.requireToken();
    EXPECT_TRUE(token.requiresToken());
}

TEST(RequestScheme, setsHttpsOnlyForHttps)
{
    Request request(RequestMethod::Get, "/", AuthMode::None);
    EXPECT_TRUE(request.hasNoScheme());
    request.setScheme(http::Scheme(7));
    EXPECT_TRUE(request.hasNoScheme());
    request.setScheme(http::Scheme::Https);
    EXPECT_EQ(request.url().scheme(), "https");
}

TEST(RequestPayload, setsItsContentTypeAndReportsItsSize)
{
    FileSystem fileSystem;
    qztest::TempDir dir;
    const QString path = dir.writeFile("body.bin", QByteArray(1234, 'x'));

    Request request(RequestMethod::Put, "/", AuthMode::None);
    EXPECT_EQ(request.payloadKind(), 0);
    EXPECT_EQ(request.payloadSize(), 0);

    request.setPayload("hello");
    EXPECT_EQ(request.payloadKind(), 1);
    EXPECT_EQ(request.payloadSize(), 5);
    EXPECT_EQ(request.header(Header::contentType), "text/plain; charset=UTF-8");

    request.setJsonPayload(QJsonObject {{"a", 1}}, QJsonDocument::Compact);
    EXPECT_EQ(request.payloadBytes(), QByteArray(R"({"a":1})"));
    EXPECT_EQ(request.header(Header::contentType), "application/json");

    request.setProtobufPayload(std::string_view("\0\1", 2));
    EXPECT_EQ(request.payloadBytes().size(), 2);
    EXPECT_EQ(request.header(Header::contentType), "application/protobuf");

    request.setPayloadFile(std::make_shared<File>(path), http::ContentType::OctetStream);
    EXPECT_EQ(request.payloadKind(), 2);
    EXPECT_EQ(request.payloadSize(), 1234);
    EXPECT_EQ(request.header(Header::contentType), "application/octet-stream");
    request.setPayloadFile(std::make_shared<File>(path), http::ContentType(9));
    EXPECT_EQ(request.header(Header::contentType), "application/pdf");

    request.setMultiPartPayload(std::make_unique<http::MultiPart>());
    EXPECT_EQ(request.payloadKind(), 3);
    EXPECT_EQ(request.payloadSize(), std::nullopt);
}

TEST(RequestPayload, warnsOfAMissingFileOrOneNotAtItsStart)
{
    FileSystem fileSystem;
    qztest::TempDir dir;
    const QString path = dir.writeFile("body.bin", QByteArray(100, 'x'));
    auto file = std::make_shared<File>(path);
    ASSERT_TRUE(file->open(File::Read));
    ASSERT_TRUE(file->seek(10));

    qztest::CategoryLogCapture log("qz.http.request");
    Request request(RequestMethod::Put, "/upload", AuthMode::None);
    request.setQuery(QUrlQuery("signature=secret"));
    request.setPayloadFile(nullptr, http::ContentType::Text);
    EXPECT_EQ(request.payloadSize(), 0);
    request.setPayloadFile(file, http::ContentType::Text);
    EXPECT_EQ(file->pos(), 10);
    const std::vector<QString> expected
        = {"resetting file for /upload", "payload position for /upload is 10"};
    EXPECT_EQ(log.messages(), expected);
}

TEST(RequestLogText, showsTheHeaderSectionAndNeverTheBody)
{
    Request request(RequestMethod::Post, "/doc", AuthMode::None);
    request.setUrl(QUrl("https://api.cloud.test/doc"));
    request.setHeader(Header::qzTestData, "left out");
    request.setPayload("the body");
    const std::string id = http::formatRequestId(request.id());
    EXPECT_EQ(http::formatRequest(request),
              id
                  + " HTTP POST https://api.cloud.test/doc AllowHttp2\n1 headers:\n"
                    "\tcontent-type: text/plain; charset=UTF-8\n<not rendered>\n");

    Request bare(RequestMethod::Get, "/", AuthMode::None);
    bare.setUseCache(true).setHttpVersion(http::HttpVersion::Http2Disabled);
    bare.setHeader(Header::qzTestData, "left out");
    EXPECT_EQ(http::formatRequest(bare),
              http::formatRequestId(bare.id())
                  + " HTTP GET [useCache] / Http2Disabled\n0 headers\n"
                    "<not rendered>\n");
}

TEST(RequestLogText, holdsNeitherTokenNorQueryNorUserInfo)
{
    Request request(RequestMethod::Get, "/", AuthMode::Token);
    request.setUrl(
        QUrl("https://user:password@storage.cloud.test:8443/blob/1?X-Signature=secret#f"));
    request.setHeader(Header::authorization, "Bearer secret-token");
    const std::string text = http::formatRequest(request);
    EXPECT_NE(text.find("https://storage.cloud.test/blob/1 "), std::string::npos) << text;
    EXPECT_NE(text.find("\tauthorization: "), std::string::npos) << text;
    for (const char *secret : {"secret", "password", "user", "8443"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
}

} // namespace
