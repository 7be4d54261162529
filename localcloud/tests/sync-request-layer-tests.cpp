// The sync calls through the program's own request layer over each of its transports, with a
// token that carries a gateway name, in the Localhost environment: statuses, checksums and
// ranges as the sync jobs read them, and the faults that they recover from.

#include "sync-fixture.h"

#include "fakes/fake-auth-provider.h"

#include "transport.h"

#include "http/client.h"
#include "http/cloud-error-codes.h"
#include "http/curl-backend.h"
#include "http/manager.h"
#include "http/qt-backend.h"
#include "http/reply.h"
#include "http/request.h"

#include "localcloud/testing/faults.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTest>

namespace {

using namespace lctest;
using http::Header;
using http::RequestMethod;

class LocalCloudSyncRequestLayer : public SyncFixture,
                                   public ::testing::WithParamInterface<Transport>
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Production addressing would send every request to "localcloud.<gateway domain>".
        pointRequestsAt(server);
        auto provider = std::make_unique<httptest::FakeAuthProvider>();
        provider->setToken(device.userToken);
        provider->gateway = QStringLiteral("localcloud");
        std::unique_ptr<http::Backend> backend = makeBackend(GetParam());
        manager = std::make_unique<http::Manager>(std::move(provider), std::move(backend));
        layer = manager->createClient(QZ_HTTP_CALLER);
    }

    void TearDown() override
    {
        layer.reset();
        manager.reset();
        QCoreApplication::processEvents();
        forgetRequestTarget();
    }

    LayerAnswer exchange(RequestMethod method, const std::string &path, const QByteArray &body = {},
                         std::vector<std::pair<Header, std::string>> headers = {},
                         http::Retry retry = http::Retry::Default, const QUrlQuery &query = {})
    {
        http::Request request = layer->createRequest(method, path, http::AuthMode::Token);
        request.setRetry(retry);
        if (!query.isEmpty())
            request.setQuery(query);
        request.setHeader(Header::qzSyncID, "0f8fad5b-d9cb-469f-a165-70867728950e");
        request.setHeader(Header::qzBatchNumber, "1");
        for (const auto &[header, value] : headers)
            request.setHeader(header, value);
        if (!body.isNull())
            request.setPayload(body);
        auto answer = std::make_shared<LayerAnswer>();
        layer->send(std::move(request),
                    [answer](const http::Reply &reply) { *answer = LayerAnswer::of(reply); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer->arrived; }, 30000)) << path;
        return *answer;
    }

    LayerAnswer upload(const QByteArray &name, const QByteArray &data, const QByteArray &checksum)
    {
        return exchange(RequestMethod::Put, "/sync/v3/files/" + name.toStdString(), data,
                        {{Header::contentType, "application/octet-stream"},
                         {Header::qzFileName, "3f6c2a1e-0000-4000-8000-000000000001.content"},
                         {Header::xGoogHash, checksum.toStdString()}});
    }

    static bool matches(const LayerAnswer &answer, const QByteArray &whole)
    {
        return localcloud::crc32cFromGoogHash(answer.checksum) == localcloud::crc32c::value(whole);
    }

    std::unique_ptr<http::Manager> manager;
    std::unique_ptr<http::Client> layer;
};

TEST_P(LocalCloudSyncRequestLayer, syncCallsAnswerWhatTheJobsRead)
{
    const LayerAnswer none
        = exchange(RequestMethod::Get, "/sync/v4/root", {}, {{Header::qzFileName, "roothash"}});
    EXPECT_EQ(none.status, 404);
    EXPECT_EQ(none.problemId(), "sync/root-not-found");

    QByteArray data;
    for (int index = 0; index < 5000; ++index)
        data += char(index * 31);
    const QByteArray name = blobName(data);
    // A damaged upload is refused in the form the jobs send again; sent again, it is stored.
    const LayerAnswer refused = upload(name, data, localcloud::googHashOf("something else"));
    EXPECT_EQ(refused.status, 400);
    EXPECT_TRUE(refused.body.contains(R"("message":"invalid checksum")"))
        << refused.body.toStdString();
    EXPECT_EQ(upload(name, data, localcloud::googHashOf(data)).status, 200);

    const LayerAnswer whole = exchange(RequestMethod::Get, "/sync/v3/files/" + name.toStdString());
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, data);
    EXPECT_TRUE(matches(whole, data));
    EXPECT_EQ(whole.acceptRanges, "bytes");

    // A reply cut off, then resumed from what arrived.
    ASSERT_EQ(localcloud::testing::setFault(
                  *client, device.userToken,
                  {{"kind", "cut"}, {"path", "/sync/v3/files/"}, {"bytes", 1500}})
                  .status,
              200);
    // Without the layer's own retries, which would fetch the whole blob again.
    const LayerAnswer cut = exchange(RequestMethod::Get, "/sync/v3/files/" + name.toStdString(), {},
                                     {}, http::Retry::None);
    EXPECT_TRUE(cut.error.has_value());
    EXPECT_NE(cut.body, data);
    const LayerAnswer rest = exchange(RequestMethod::Get, "/sync/v3/files/" + name.toStdString(),
                                      {}, {{Header::range, "bytes=1500-"}});
    EXPECT_EQ(rest.status, 206);
    EXPECT_EQ(data.left(1500) + rest.body, data);
    EXPECT_TRUE(matches(rest, data));

    // A server error is retried by the layer itself.
    ASSERT_EQ(localcloud::testing::setFault(*client, device.userToken,
                                            {{"kind", "status"}, {"path", "/sync/v3/root"}})
                  .status,
              200);
    const QByteArray hash = blobName("root");
    const auto rootUpdate = [&](qint64 generation) {
        return exchange(RequestMethod::Put, "/sync/v3/root", rootBody(generation, hash, true),
                        {{Header::contentType, "application/json"},
                         {Header::qzFileName, "roothash"},
                         {Header::xGoogHash, localcloud::googHashOf(hash).toStdString()}});
    };
    const LayerAnswer first = rootUpdate(0);
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(json({200, first.body, {}, {}, {}}).value("generation").toInteger(), 1);
    EXPECT_EQ(rootUpdate(0).status, 412);

    const LayerAnswer root = exchange(RequestMethod::Get, "/sync/v4/root");
    EXPECT_EQ(root.status, 200);
    EXPECT_TRUE(matches(root, root.body));
    const LayerAnswer entries = exchange(RequestMethod::Get, "/gentree/v1/GetEntries", {}, {},
                                         http::Retry::Default, QUrlQuery("generation=0"));
    EXPECT_EQ(entries.status, 200);
    EXPECT_TRUE(entries.body.contains("\"payload\"")) << entries.body.toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothTransports, LocalCloudSyncRequestLayer,
                         ::testing::Values(Transport::Qt, Transport::Curl), transportName);

} // namespace
