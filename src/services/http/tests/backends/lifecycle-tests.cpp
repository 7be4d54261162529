// What both transports promise about the life of an exchange: no call from inside
// sendRequest, none after an abort, progress only where it means something; and the
// libcurl network manager's bookkeeping of sockets and its timer.

#include "backends/backend-fixture.h"

#include "http/curl-backend.h"
#include "http/qt-backend.h"

#include "curl/network-manager.h"

#include "testsupport/category-log.h"

#include <QFile>
#include <QNetworkReply>
#include <QThread>

#include <QCoreApplication>
#include <sys/socket.h>
#include <unistd.h>

namespace httptest {
namespace {

class Lifecycle : public BothBackends
{ };

TEST_P(Lifecycle, anAbortedExchangeIsNeverAnswered)
{
    ServerResponse slow = ServerResponse::ok("late");
    slow.delayMs = 300;
    TlsTestServer server(serverIdentity(), [&](const ReceivedRequest &) { return slow; });
    auto transport = backend();
    int calls = 0;
    http::TransferCallbacks callbacks;
    callbacks.downloadRead = [&](http::ReplyReader &reader) {
        reader.readAll();
        ++calls;
    };
    auto transaction = transport->sendRequest(
        makeRequest(http::RequestMethod::Get, server.url("/slow")),
        [&](http::Reply &&) { ++calls; }, callbacks);
    ASSERT_NE(transaction, nullptr);
    EXPECT_EQ(calls, 0);
    waitFor([&] { return !server.requests().empty(); });
    transaction->abort();
    waitFor([] { return false; }, 800);
    EXPECT_EQ(calls, 0);
}

TEST_P(Lifecycle, downloadProgressComesWithItsTotal)
{
    ServerResponse response;
    response.generatedSize = 400000;
    TlsTestServer server(serverIdentity(), [&](const ReceivedRequest &) { return response; });
    auto transport = backend();
    const Outcome outcome
        = runExchange(*transport, makeRequest(http::RequestMethod::Get, server.url("/d")),
                      {.dataFunction = true, .progressFunction = true});
    ASSERT_FALSE(outcome.progress.empty());
    EXPECT_EQ(outcome.progress.back(), (std::pair<qint64, qint64>(400000, 400000)));
    for (const auto &[done, total] : outcome.progress)
        EXPECT_EQ(total, 400000);
}

INSTANTIATE_TEST_SUITE_P(Transports, Lifecycle,
                         ::testing::Values(BackendKind::Qt, BackendKind::Curl), backendParamName);

TEST_F(BackendTest, theQtTransportRefusesProgressOfADelete)
{
    TlsTestServer server(serverIdentity(),
                         [](const ReceivedRequest &) { return ServerResponse::ok(); });
    http::qt::Backend transport(http::CacheUsage::NoDiskCache);
    qztest::CategoryLogCapture log("qz.http.qt");
    const Outcome outcome
        = runExchange(transport, makeRequest(http::RequestMethod::Delete, server.url("/d")),
                      {.progressFunction = true});
    EXPECT_EQ(outcome.status, 200);
    EXPECT_TRUE(outcome.progress.empty());
    const std::vector<QString> messages = log.messages();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const QString &message) {
                                return message.endsWith(
                                    ": Request of type DELETE cannot have transfer progress");
                            }),
              1);
}

// Dropping the connections while a reply is in flight: the reply is still answered, and the
// connections go once it has ended. The thread is kept busy while the handshake ends, as a
// sync's clean-up keeps it when its last report has just gone out.
TEST_F(BackendTest, theQtTransportDropsItsConnectionsOnceNoReplyIsInFlight)
{
    ServerResponse slow = ServerResponse::ok("late");
    slow.delayMs = 300;
    TlsTestServer server(serverIdentity(), [&](const ReceivedRequest &) { return slow; });
    http::qt::Backend transport(http::CacheUsage::NoDiskCache);
    qztest::CategoryLogCapture log("qz.http.qt", true);
    std::optional<int> status;
    std::unique_ptr<http::Backend::Transaction> transaction
        = transport.sendRequest(makeRequest(http::RequestMethod::Get, server.url("/slow")),
                                [&](http::Reply &&reply) {
                                    status = reply.statusCode();
                                    transaction.reset();
                                },
                                {});
    ASSERT_NE(transaction, nullptr);
    QCoreApplication::processEvents();
    QThread::msleep(200);
    transport.clearConnectionCache(http::ClearConnectionCacheReason::Cleanup);
    EXPECT_TRUE(waitFor([&] { return status.has_value(); }));
    EXPECT_EQ(status, 200);
    EXPECT_TRUE(waitFor([&] {
        return log.messages(QtDebugMsg)
            .contains(QStringLiteral("Clearing connection cache now that no reply is left"));
    }));

    // With nothing in flight they go at once, and the next request opens a new one.
    transport.clearConnectionCache(http::ClearConnectionCacheReason::NetworkConnectivityChange);
    EXPECT_EQ(
        log.messages(QtDebugMsg).last(),
        QStringLiteral(
            "Clearing connection cache (ClearConnectionCacheReason::NetworkConnectivityChange)"));
    slow.delayMs = 0;
    EXPECT_EQ(
        runExchange(transport, makeRequest(http::RequestMethod::Get, server.url("/again"))).status,
        200);
}

// An upload aborted while its body goes out: Qt deletes the reply later than the
// transaction ends, and until then a request for more of the body that its network thread
// queued may still read the file. The file lives until the reply is gone, even when the job
// that opened it has let go of it.
TEST_F(BackendTest, theQtTransportKeepsAnAbortedUploadsFileUntilItsReplyIsGone)
{
    ServerResponse slow = ServerResponse::ok();
    slow.delayMs = 300;
    TlsTestServer server(serverIdentity(), [&](const ReceivedRequest &) { return slow; });
    http::qt::Backend transport(http::CacheUsage::NoDiskCache);
    const QString path = m_dir.filePath("body");
    {
        QFile body(path);
        ASSERT_TRUE(body.open(QIODevice::WriteOnly));
        ASSERT_EQ(body.write(QByteArray(4 << 20, 'b')), 4 << 20);
    }
    auto file = std::make_shared<File>(path);
    ASSERT_TRUE(file->open(File::Read));
    const std::weak_ptr<QFile> device = file->device();
    http::Request request = makeRequest(http::RequestMethod::Put, server.url("/up"));
    request.setPayloadFile(std::move(file), http::ContentType::OctetStream);
    std::unique_ptr<http::Backend::Transaction> transaction
        = transport.sendRequest(request, [](http::Reply &&) {}, {});
    ASSERT_NE(transaction, nullptr);
    request = makeRequest(http::RequestMethod::Get, server.url("/none"));
    ASSERT_TRUE(waitFor([&] { return transport.findChildren<QNetworkReply *>().size() == 1; }));
    QCoreApplication::processEvents();
    transaction.reset();

    EXPECT_FALSE(transport.findChildren<QNetworkReply *>().isEmpty());
    EXPECT_FALSE(device.expired()) << "the file went before the reply that reads it";
    EXPECT_TRUE(waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return transport.findChildren<QNetworkReply *>().isEmpty();
    }));
    EXPECT_TRUE(device.expired()) << "the file outlived its reply";
}

TEST_F(BackendTest, createDefaultBackendFollowsTheEnvironmentVariable)
{
    qputenv("ENABLE_CURL_HTTP_BACKEND", "1");
    auto curl = http::createDefaultBackend(http::CacheUsage::NoDiskCache);
    EXPECT_NE(dynamic_cast<http::curl::Backend *>(curl.get()), nullptr);
    qputenv("ENABLE_CURL_HTTP_BACKEND", "0");
    auto qt = http::createDefaultBackend(http::CacheUsage::DiskCache);
    EXPECT_NE(dynamic_cast<http::qt::Backend *>(qt.get()), nullptr);
    EXPECT_EQ(qt->cacheSize(), 52428800u);
    qunsetenv("ENABLE_CURL_HTTP_BACKEND");
}

class CurlNetworkManager : public ::testing::Test
{
protected:
    CurlNetworkManager()
        : manager([this](http::curl::CurlHandle, CURLcode) { ++completions; },
                  [](http::curl::CurlHandle) { return std::string("label"); })
    {
        ::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets);
    }
    ~CurlNetworkManager() override
    {
        ::close(sockets[0]);
        ::close(sockets[1]);
    }

    int completions = 0;
    int sockets[2] = {-1, -1};
    http::curl::NetworkManager manager;
};

TEST_F(CurlNetworkManager, watchesASocketOnlyInTheDirectionsAsked)
{
    ASSERT_TRUE(manager.isInitialised());
    const http::curl::CurlHandle none;
    qztest::CategoryLogCapture log("qz.http.curl.net", true);
    manager.socketCallbackImpl(none, sockets[0], CURL_POLL_NONE);
    EXPECT_EQ(log.messages(), std::vector<QString> {"1 socket notifiers active"});
    manager.socketCallbackImpl(none, sockets[0], CURL_POLL_IN);
    manager.socketCallbackImpl(none, sockets[0], CURL_POLL_INOUT);
    const std::vector<QString> expected {
        "1 socket notifiers active",
        QString("label: Enabled Read notifier for socket:%1").arg(sockets[0]),
        "1 socket notifiers active",
        QString("label: Enabled Write notifier for socket:%1").arg(sockets[0]),
        "1 socket notifiers active",
    };
    EXPECT_EQ(log.messages(), expected);
    manager.socketCallbackImpl(none, sockets[1], CURL_POLL_REMOVE);
    EXPECT_EQ(manager.socketCount(), 1u);
    manager.socketCallbackImpl(none, sockets[0], CURL_POLL_REMOVE);
    EXPECT_EQ(manager.socketCount(), 0u);
}

TEST_F(CurlNetworkManager, runsTheTimerAsLibcurlAsks)
{
    manager.timerCallbackImpl(5000);
    EXPECT_TRUE(manager.timer().isActive());
    EXPECT_EQ(manager.timer().interval(), 5000);
    manager.timerCallbackImpl(20);
    EXPECT_EQ(manager.timer().interval(), 20);
    EXPECT_LE(manager.timer().remainingTime(), 20);
    manager.timerCallbackImpl(-1);
    EXPECT_FALSE(manager.timer().isActive());
}

} // namespace
} // namespace httptest
