// How each transport reports what goes wrong on the way: names that do not resolve,
// certificates out of date or from an unknown authority, other handshake failures, and
// exchanges that stall.

#include "backends/backend-fixture.h"

#include "http/curl-backend.h"
#include "http/qt-backend.h"

#include "curl/curl-transfer.h"
#include "stall-watch.h"

#include "localcloud/testing/server.h"
#include "testsupport/throttling-proxy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace httptest {
namespace {

using namespace std::chrono_literals;

// Refused by the resolver before any query leaves the machine: a name may have at most 255
// characters (and a URL parser accepts one of valid labels that is longer).
QUrl unresolvableUrl()
{
    const QString label(60, 'a');
    return QUrl(QStringLiteral("https://%1.%1.%1.%1.%1.test/x").arg(label));
}

// Takes every connection and answers what comes, a TLS greeting too, with the given text and
// closes it; without a text, it reads on and never sends a byte.
class PlainTextServer : public QTcpServer
{
public:
    explicit PlainTextServer(QByteArray answer) : m_answer(std::move(answer))
    {
        listen(QHostAddress::LocalHost, 0);
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            socket->readAll();
            if (m_answer.isEmpty())
                return;
            socket->write(m_answer);
            socket->disconnectFromHost();
        });
    }

private:
    QByteArray m_answer;
};

class TransportErrors : public BothBackends
{ };

TEST_P(TransportErrors, eachFailureMapsToItsError)
{
    struct Row
    {
        const char *name;
        std::function<std::unique_ptr<TlsTestServer>()> server;
        std::optional<http::Error> error;
    };
    const auto serving = [](Identity identity) {
        return [identity] {
            return std::make_unique<TlsTestServer>(
                identity, [](const ReceivedRequest &) { return ServerResponse::ok("x"); });
        };
    };
    const Row rows[] = {
        {"host not found", nullptr, http::Error::HostNotFoundError},
        {"expired certificate", serving(pki().issueServer(TestPki::Validity::Expired)),
         http::Error::SslCertificateTimeError},
        {"certificate not yet valid", serving(pki().issueServer(TestPki::Validity::NotYetValid)),
         http::Error::SslCertificateTimeError},
        {"certificate of an unknown authority", serving(TestPki::selfSigned()),
         http::Error::SslHandshakeFailedError},
        {"trusted certificate", serving(serverIdentity()), std::nullopt},
    };
    auto transport = backend();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<TlsTestServer> server = row.server ? row.server() : nullptr;
        const QUrl url = server ? server->url("/x") : unresolvableUrl();
        const Outcome outcome = runExchange(*transport, makeRequest(http::RequestMethod::Get, url));
        ASSERT_TRUE(outcome.completed);
        EXPECT_EQ(outcome.error, row.error);
        EXPECT_EQ(outcome.status.has_value(), !row.error.has_value());
    }
}

TEST_P(TransportErrors, aServerThatSpeaksNoTlsFailsTheHandshake)
{
    PlainTextServer server("HTTP/1.1 400 Bad Request\r\ncontent-length: 0\r\n\r\n");
    auto transport = backend();
    const QUrl url(QStringLiteral("https://127.0.0.1:%1/x").arg(server.serverPort()));
    const Outcome outcome = runExchange(*transport, makeRequest(http::RequestMethod::Get, url));
    ASSERT_TRUE(outcome.completed);
    EXPECT_EQ(outcome.error, http::Error::SslHandshakeFailedError);
}

// A handshake that the other side never answers ends the exchange with an error, which the
// sync tries again, once the exchange has waited for its connection as long as it may.
TEST_P(TransportErrors, aHandshakeNeverAnsweredEndsTheExchange)
{
    PlainTextServer server({});
    ASSERT_TRUE(server.isListening());
    auto transport = backend();
    const QUrl url(QStringLiteral("https://127.0.0.1:%1/x").arg(server.serverPort()));
    http::Request request = makeRequest(http::RequestMethod::Get, url);
    request.setTransferTimeout(std::chrono::seconds(1));
    const auto bound = std::chrono::seconds(1) * http::detail::StallWatch::ConnectionWaitLimits;
    QElapsedTimer elapsed;
    elapsed.start();
    const Outcome outcome
        = runExchange(*transport, request,
                      {.timeoutMs = int(std::chrono::milliseconds(bound).count()) * 4 + 60000});
    ASSERT_TRUE(outcome.completed) << "still waiting after " << elapsed.elapsed() << " ms";
    EXPECT_NE(outcome.error, std::nullopt);
    EXPECT_EQ(outcome.status, std::nullopt);
    // Qt's coarse timers may fire up to a twentieth early.
    EXPECT_GE(elapsed.elapsed(), std::chrono::milliseconds(bound).count() * 9 / 10)
        << "ended before the wait for a connection was over";
}

// The server never answers, or never sends the rest, while the test runs: whatever ends the
// exchange is the transport's own time-out, with the error of how far the answer came. The
// time-out runs from the request on, and on a busy machine a second outlasted the handshake
// and the head, so that no answer had begun: an exchange on the same connection pays for the
// handshake first, and the time-out is long beside what that exchange took.
TEST_P(TransportErrors, anOwnTimeoutEndsAStalledExchange)
{
    struct Row
    {
        const char *name;
        ServerResponse response;
        std::optional<http::Error> error;
    };
    ServerResponse silent;
    silent.delayMs = 600000;
    ServerResponse stalledBody;
    stalledBody.generatedSize = 100000;
    stalledBody.ending = ServerResponse::Ending::Stall;
    stalledBody.bodyBeforeEnding = 100;
    const Row rows[] = {
        {"no answer at all", silent, http::Error::UnspecifiedNetworkError},
        {"a body that stops", stalledBody, http::Error::ResponseReceiptError},
    };
    auto transport = backend();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TlsTestServer server(serverIdentity(), [&](const ReceivedRequest &received) {
            return received.target == "/warm" ? ServerResponse::ok("warm") : row.response;
        });
        QElapsedTimer elapsed;
        elapsed.start();
        const Outcome warm
            = runExchange(*transport, makeRequest(http::RequestMethod::Get, server.url("/warm")));
        ASSERT_EQ(warm.status, 200);
        // A head on the open connection takes a small part of what the first exchange took
        // with its handshake, on this machine as busy as it is now. Whole seconds: the curl
        // transport counts its stall in them.
        const std::chrono::seconds timeout(
            std::clamp<qint64>(20 * elapsed.elapsed() / 1000, 1, 60));
        http::Request request = makeRequest(http::RequestMethod::Get, server.url("/stall"));
        request.setTransferTimeout(timeout);
        elapsed.restart();
        const Outcome outcome = runExchange(*transport, request, {.timeoutMs = 120000});
        ASSERT_TRUE(outcome.completed);
        EXPECT_EQ(server.connectionCount(), 1) << "the stalled exchange had a handshake of its own";
        EXPECT_EQ(outcome.error, row.error) << "with a time-out of " << timeout.count() << " s";
        // Qt's coarse timers may fire up to a twentieth early.
        EXPECT_GE(elapsed.elapsed(), timeout.count() * 900) << "ended before its time-out";
    }
}

// An answer that comes after any test's time.
ServerResponse neverAnswered()
{
    ServerResponse silent;
    silent.delayMs = 600000;
    return silent;
}

// The server's address, through the proxy in front of it.
QUrl viaProxy(const TlsTestServer &server, const qztest::ThrottlingProxy &proxy,
              const QString &path)
{
    QUrl url = server.url(path);
    url.setPort(proxy.port());
    return url;
}

// Something on the way takes the whole upload in at once and passes it on slowly, so the
// body has left the transport long before the server has it and answers: the wait for that
// answer is no stall, while an answer that never comes still ends the exchange.
TEST_P(TransportErrors, anUploadThatMovesOnBeyondTheTransportIsNotCancelled)
{
    constexpr qint64 BytesPerSecond = 40000;
    TlsTestServer server(serverIdentity(), [](const ReceivedRequest &received) {
        if (received.target == "/silent")
            return neverAnswered();
        return ServerResponse::ok(QByteArray::number(received.bodySize));
    });
    qztest::ThrottlingProxy proxy(server.port(), {BytesPerSecond, 1500000});
    ASSERT_NE(proxy.port(), 0);
    const auto throughProxy = [&](const QString &path) { return viaProxy(server, proxy, path); };
    const std::chrono::seconds timeout(2);
    const struct
    {
        const char *name;
        QString path;
        qint64 size;
        std::optional<int> status;
    } rows[] = {
        // Five times the time-out on the way after the transport handed the body over.
        {"answered once the body passed", "/upload", 5 * BytesPerSecond * 2, 200},
        {"never answered", "/silent", 16 * 1024, std::nullopt},
    };
    auto transport = backend();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        http::Request request = makeRequest(http::RequestMethod::Put, throughProxy(row.path));
        request.setPayload(QByteArray(row.size, 'u'));
        request.setTransferTimeout(timeout);
        QElapsedTimer elapsed;
        elapsed.start();
        const Outcome outcome = runExchange(*transport, request, {.timeoutMs = 120000});
        ASSERT_TRUE(outcome.completed);
        EXPECT_EQ(outcome.status, row.status);
        if (row.status) {
            EXPECT_EQ(outcome.body, QByteArray::number(row.size));
            EXPECT_GT(elapsed.elapsed(), 2 * timeout.count() * 1000)
                << "the link passed the body faster than it should";
        } else {
            EXPECT_EQ(outcome.error, http::Error::UnspecifiedNetworkError);
        }
    }
}

// A slow link with a large buffer on the way, as a proxy that scans uploads: an exchange that
// stalls there is cancelled, and the next request to the same host, right after, still gets
// its answer, whatever the stalled one left on the way.
TEST_P(TransportErrors, theNextRequestAfterOneCancelledOnASlowLinkIsAnswered)
{
    constexpr qint64 BytesPerSecond = 50000;
    TlsTestServer server(serverIdentity(), [](const ReceivedRequest &received) {
        if (received.target == "/silent")
            return neverAnswered();
        if (received.target == "/stalls") {
            ServerResponse stalls = ServerResponse::ok();
            stalls.generatedSize = 4 * 1024 * 1024;
            stalls.ending = ServerResponse::Ending::Stall;
            stalls.bodyBeforeEnding = 512 * 1024;
            return stalls;
        }
        return ServerResponse::ok("root");
    });
    qztest::ThrottlingProxy proxy(server.port(), {BytesPerSecond, 1500000});
    ASSERT_NE(proxy.port(), 0);
    const auto throughProxy = [&](const QString &path) { return viaProxy(server, proxy, path); };
    const struct
    {
        const char *name;
        http::RequestMethod method;
        QString path;
        // Of an upload, which the link takes in whole at once and passes on slowly.
        qint64 bodySize;
    } rows[] = {
        {"no answer at all", http::RequestMethod::Get, "/silent", 0},
        {"an answer that stops halfway", http::RequestMethod::Get, "/stalls", 0},
        {"an upload never answered", http::RequestMethod::Put, "/silent", 64 * 1024},
    };
    auto transport = backend();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        http::Request stalled = makeRequest(row.method, throughProxy(row.path));
        if (row.bodySize > 0)
            stalled.setPayload(QByteArray(row.bodySize, 'u'));
        stalled.setTransferTimeout(std::chrono::seconds(2));
        const Outcome cancelled = runExchange(*transport, stalled, {.timeoutMs = 120000});
        ASSERT_TRUE(cancelled.completed);
        EXPECT_NE(cancelled.status, std::optional<int>(200));

        http::Request next = makeRequest(http::RequestMethod::Get, throughProxy("/root"));
        next.setTransferTimeout(std::chrono::seconds(10));
        const Outcome answered = runExchange(*transport, next, {.timeoutMs = 120000});
        ASSERT_TRUE(answered.completed);
        EXPECT_EQ(answered.status, 200);
        EXPECT_EQ(answered.body, "root");
    }
}

// More requests to one host than the transport opens connections to it, on a slow link: the
// ones that wait for a connection have sent nothing yet, and their wait is no stall. Each
// download takes longer than the time-out on the link while its bytes keep coming.
TEST_P(TransportErrors, aRequestWaitingForAConnectionToItsHostIsNotCancelled)
{
    constexpr qint64 BytesPerSecond = 50000;
    constexpr int Requests = 12;
    TlsTestServer server(serverIdentity(), [](const ReceivedRequest &) {
        ServerResponse slow = ServerResponse::ok();
        slow.generatedSize = 4 * BytesPerSecond;
        return slow;
    });
    qztest::ThrottlingProxy proxy(server.port(), {BytesPerSecond, 1500000});
    ASSERT_NE(proxy.port(), 0);
    auto transport = backend();
    std::vector<std::optional<int>> statuses(Requests);
    std::vector<std::unique_ptr<http::Backend::Transaction>> transactions(Requests);
    int ended = 0;
    for (int index = 0; index < Requests; ++index) {
        http::Request request
            = makeRequest(http::RequestMethod::Get,
                          viaProxy(server, proxy, QStringLiteral("/file/%1").arg(index)));
        request.setTransferTimeout(std::chrono::seconds(2));
        transactions[index] = transport->sendRequest(request,
                                                     [&, index](http::Reply &&reply) {
                                                         statuses[index] = reply.statusCode();
                                                         reply.readAll();
                                                         ++ended;
                                                     },
                                                     {});
        ASSERT_NE(transactions[index], nullptr);
    }
    EXPECT_TRUE(waitFor([&] { return ended == Requests; }, 240000));
    for (int index = 0; index < Requests; ++index)
        EXPECT_EQ(statuses[index], std::optional<int>(200)) << "request " << index;
    transactions.clear();
}

TEST_P(TransportErrors, withoutAnOwnTimeoutAShortPauseIsWaitedFor)
{
    ServerResponse slow = ServerResponse::ok("late");
    slow.delayMs = 2500;
    TlsTestServer server(serverIdentity(), [&](const ReceivedRequest &) { return slow; });
    auto transport = backend();
    const Outcome outcome
        = runExchange(*transport, makeRequest(http::RequestMethod::Get, server.url("/slow")));
    ASSERT_TRUE(outcome.completed);
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(outcome.body, "late");
}

// A cloud that came back with a new authority, in the file that the settings name, is trusted
// from the next request on, as after a restart: the program then hears what the cloud says
// (that it does not know the device, say) instead of failing every handshake until then.
TEST_P(TransportErrors, aNewAuthorityInTheTrustedFileIsTrustedWithoutARestart)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    localcloud::testing::ServerOptions options;
    options.dataFolder = folder.filePath(QStringLiteral("localcloud"));
    localcloud::testing::Server cloud;
    ASSERT_TRUE(cloud.start(options)) << cloud.errorString().toStdString();
    QSettings().setValue("Network/CaBundle", cloud.certificateAuthorityPath());
    auto transport = backend();
    const auto discovery = [&] {
        return runExchange(
            *transport,
            makeRequest(http::RequestMethod::Get, cloud.url("/discovery/v1/endpoints")));
    };
    const Outcome before = discovery();
    ASSERT_TRUE(before.completed);
    EXPECT_EQ(before.status, 200);

    // Its data folder lost, the cloud makes a new authority in the same place.
    ASSERT_TRUE(cloud.stop());
    ASSERT_TRUE(QDir(options.dataFolder).removeRecursively());
    ASSERT_TRUE(cloud.start(options)) << cloud.errorString().toStdString();
    const Outcome after = discovery();
    ASSERT_TRUE(after.completed);
    EXPECT_EQ(after.status, 200) << "error "
                                 << static_cast<int>(
                                        after.error.value_or(http::Error::UnspecifiedNetworkError));
}

INSTANTIATE_TEST_SUITE_P(Transports, TransportErrors,
                         ::testing::Values(BackendKind::Qt, BackendKind::Curl), backendParamName);

TEST(TransportTimeouts, thirtySecondsUnlessTheRequestSaysOtherwise)
{
    struct Row
    {
        const char *name;
        std::optional<std::chrono::milliseconds> timeout;
        std::optional<long> seconds;
    };
    const Row rows[] = {
        {"none of its own", std::nullopt, 30},
        {"0 ms", 0ms, std::nullopt},
        {"999 ms", 999ms, 1},
        {"2500 ms", 2500ms, 2},
        {"60000 ms", 60000ms, 60},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(http::curl::stallLimitSeconds(row.timeout), row.seconds);
        const std::optional<std::chrono::milliseconds> limit
            = http::detail::stallLimit(row.timeout);
        EXPECT_EQ(limit.has_value(), row.seconds.has_value());
        if (limit && row.timeout) {
            EXPECT_EQ(*limit, *row.timeout);
        } else if (limit) {
            EXPECT_EQ(*limit, 30000ms);
        }
    }
    // Qt's own timer is off: the stall watch of each exchange is the one.
    http::qt::Backend qtBackend(http::CacheUsage::NoDiskCache);
    EXPECT_EQ(qtBackend.networkAccessManager().transferTimeout(), 0);
    EXPECT_EQ(qtBackend.networkAccessManager().redirectPolicy(),
              QNetworkRequest::ManualRedirectPolicy);
    http::Request request(http::RequestMethod::Get, "/x", http::AuthMode::None);
    request.setTransferTimeout(60000ms);
    EXPECT_EQ(http::qt::createQNetworkRequest(request).transferTimeout(), 0);
}

TEST(TransportTimeouts, anExchangeWaitsForItsConnectionLongerThanForAByteButNotForever)
{
    using Watch = http::detail::StallWatch;
    const Watch::Clock::time_point start {};
    const auto limit = 30000ms;
    const auto waitLimit = limit * Watch::ConnectionWaitLimits;
    struct Row
    {
        const char *name;
        bool connects;
        std::chrono::milliseconds connectedAfter;
        std::chrono::milliseconds checkedAfter;
        bool stalled;
    };
    const Row rows[] = {
        {"waiting past one limit", false, 0ms, limit + 1ms, false},
        {"waiting for longer than it may", false, 0ms, waitLimit, true},
        {"connected late, quiet for less than a limit", true, waitLimit - 1ms,
         waitLimit - 1ms + limit - 1ms, false},
        {"connected late, then quiet for a limit", true, waitLimit - 1ms, waitLimit - 1ms + limit,
         true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Watch watch(limit, start);
        watch.waitForConnection();
        if (row.connects)
            watch.connected(start + row.connectedAfter);
        EXPECT_EQ(watch.stalled(start + row.checkedAfter), row.stalled);
    }
}

} // namespace
} // namespace httptest
