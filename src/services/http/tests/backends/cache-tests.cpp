// The disk cache of both transports: which responses may be stored, what a stored entry
// keeps, and how the libcurl transport answers from it.

#include "backends/backend-fixture.h"

#include "http/curl-backend.h"
#include "http/network-cache.h"
#include "http/qt-backend.h"

#include "curl/curl-transaction.h"

#include <QBuffer>
#include <QDir>
#include <QNetworkRequest>
#include <QStandardPaths>

namespace httptest {
namespace {

TEST(DiskCache, cacheControlDecidesWhetherAResponseIsStored)
{
    struct Row
    {
        QByteArray name;
        QByteArray value;
        bool cacheable;
    };
    const Row rows[] = {
        {"cache-control", "public, max-age=3600", true},
        {"cache-control", "no-store", false},
        {"cache-control", "max-age=0", false},
        {"cache-control", "no-cache", false},
        {"cache-control", "max-age=05", false},
        {"CACHE-CONTROL", "private", true},
        {"cache-control", "PRIVATE", false},
        {"cache-control", "private, no-store", false},
        {"expires", "public", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE((row.name + ": " + row.value).toStdString());
        EXPECT_EQ(http::qt::isCacheable({row.name, row.value}), row.cacheable);
    }
}

class NetworkCacheTest : public BackendTest
{
protected:
    NetworkCacheTest() { cache.setCacheDirectory(m_dir.filePath("cache")); }

    bool store(const QUrl &url, const QNetworkCacheMetaData::RawHeaderList &headers)
    {
        QNetworkCacheMetaData metaData;
        metaData.setUrl(url);
        metaData.setRawHeaders(headers);
        metaData.setSaveToDisk(true);
        metaData.setExpirationDate(QDateTime::currentDateTimeUtc().addSecs(3600));
        QIODevice *device = cache.prepare(metaData);
        if (!device)
            return false;
        device->write("body");
        cache.insert(device);
        return true;
    }

    http::qt::NetworkCache cache;
};

TEST_F(NetworkCacheTest, keepsEveryHeaderButTheRateLimitsOfTheMoment)
{
    const QUrl url("https://127.0.0.1/stored");
    ASSERT_TRUE(store(url,
                      {{"cache-control", "max-age=60"},
                       {"retry-after", "5"},
                       {"x-ratelimit-limit", "10"},
                       {"x-ratelimit-remaining", "9"},
                       {"Retry-After", "7"},
                       {"etag", "\"e\""}}));
    const QNetworkCacheMetaData::RawHeaderList stored = cache.metaData(url).rawHeaders();
    const QNetworkCacheMetaData::RawHeaderList expected {
        {"cache-control", "max-age=60"}, {"Retry-After", "7"}, {"etag", "\"e\""}};
    EXPECT_EQ(stored, expected);
}

TEST_F(NetworkCacheTest, aResponseWithoutCacheControlRemovesTheOlderEntry)
{
    const QUrl url("https://127.0.0.1/replaced");
    ASSERT_TRUE(store(url, {{"cache-control", "max-age=60"}}));
    ASSERT_TRUE(cache.metaData(url).isValid());
    EXPECT_FALSE(store(url, {{"etag", "\"e\""}}));
    EXPECT_FALSE(cache.metaData(url).isValid());
}

TEST(DiskCache, liesInTheCacheLocation)
{
    EXPECT_EQ(http::qt::getCacheLocation(),
              QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/http");
}

class CacheSize : public BothBackends
{ };

TEST_P(CacheSize, fiftyMebibytesWhileEnabledAndNoneWithoutACache)
{
    auto withCache = backend(http::CacheUsage::DiskCache);
    EXPECT_EQ(withCache->cacheSize(), 52428800u);
    withCache->enableCache(false);
    EXPECT_EQ(withCache->cacheSize(), 0u);
    withCache->enableCache(true);
    EXPECT_EQ(withCache->cacheSize(), 52428800u);
    auto withoutCache = backend();
    withoutCache->enableCache(true);
    EXPECT_EQ(withoutCache->cacheSize(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Transports, CacheSize,
                         ::testing::Values(BackendKind::Qt, BackendKind::Curl), backendParamName);

class CurlDiskCache : public BackendTest
{
protected:
    CurlDiskCache()
        : server(serverIdentity(), [this](const ReceivedRequest &request) {
              return ServerResponse::ok(
                  "v" + QByteArray::number(++served),
                  {{"Cache-Control", cacheControl}, {"X-RateLimit-Remaining", "1"}});
          })
    {
        QDir(http::qt::getCacheLocation()).removeRecursively();
    }
    ~CurlDiskCache() override { QDir(http::qt::getCacheLocation()).removeRecursively(); }

    Outcome get(http::Backend &transport, bool useCache, bool range = false)
    {
        http::Request request = makeRequest(http::RequestMethod::Get, server.url("/entry"));
        request.setUseCache(useCache);
        if (range)
            request.setHeader(http::Header::range, "bytes=0-1");
        return runExchange(transport, request);
    }

    std::atomic<int> served {0};
    QByteArray cacheControl = "private, max-age=3600";
    TlsTestServer server;
};

TEST_F(CurlDiskCache, aFreshEntryAnswersWithoutTheNetwork)
{
    http::curl::Backend transport(http::CacheUsage::DiskCache);
    const Outcome first = get(transport, true);
    EXPECT_FALSE(first.fromCache);
    EXPECT_EQ(first.body, "v1");
    const Outcome second = get(transport, true);
    EXPECT_TRUE(second.fromCache);
    EXPECT_EQ(second.status, 200);
    EXPECT_EQ(second.body, "v1");
    EXPECT_EQ(second.headers.count(http::Header::xRateLimitRemaining), 0u);
    EXPECT_EQ(served, 1);

    const Outcome ranged = get(transport, true, true);
    EXPECT_FALSE(ranged.fromCache);
    const Outcome uncached = get(transport, false);
    EXPECT_FALSE(uncached.fromCache);
    EXPECT_EQ(server.requests().back().header("cache-control"), "no-cache");
    EXPECT_EQ(served, 3);
}

TEST_F(CurlDiskCache, aChangeOfTheResourceRemovesItsEntry)
{
    http::curl::Backend transport(http::CacheUsage::DiskCache);
    get(transport, true);
    http::Request post = makeRequest(http::RequestMethod::Post, server.url("/entry"));
    post.setPayload("x");
    runExchange(transport, post);
    EXPECT_FALSE(get(transport, true).fromCache);
}

TEST_F(CurlDiskCache, aResponseThatForbidsStoringIsNotStored)
{
    cacheControl = "no-store";
    http::curl::Backend transport(http::CacheUsage::DiskCache);
    get(transport, true);
    EXPECT_FALSE(get(transport, true).fromCache);
    EXPECT_EQ(served, 2);
}

TEST_F(CurlDiskCache, theCachedReplyComesAfterSendRequestHasReturned)
{
    http::curl::Backend transport(http::CacheUsage::DiskCache);
    get(transport, true);
    http::Request request = makeRequest(http::RequestMethod::Get, server.url("/entry"));
    request.setUseCache(true);
    bool called = false;
    auto transaction = transport.sendRequest(request, [&](http::Reply &&) { called = true; }, {});
    EXPECT_FALSE(called);
    // Aborted before the next pass of the event loop: never answered.
    transaction->abort();
    waitFor([] { return false; }, 200);
    EXPECT_FALSE(called);
}

TEST(CurlCacheExpiry, maxAgeBeforeExpires)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const http::ReplyHeaders withMaxAge {{http::Header::cacheControl, "private, max-age=3600"},
                                         {http::Header::expires, "Wed, 21 Oct 2015 07:28:00 GMT"}};
    EXPECT_NEAR(now.secsTo(http::curl::cacheExpiry(withMaxAge)), 3600, 5);
    const http::ReplyHeaders notANumber {{http::Header::cacheControl, "max-age=soon"},
                                         {http::Header::expires, "Wed, 21 Oct 2015 07:28:00 GMT"}};
    EXPECT_EQ(http::curl::cacheExpiry(notANumber),
              QDateTime(QDate(2015, 10, 21), QTime(7, 28), Qt::UTC));
    EXPECT_FALSE(http::curl::cacheExpiry({{http::Header::cacheControl, "public"}}).isValid());
}

} // namespace
} // namespace httptest
