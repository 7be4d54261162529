// 200 pairings and 5,000 token refreshes from 20 clients at once against the service on
// 127.0.0.1. No timing is asserted: the run must end within its deadline with no error, and
// it reports the service's memory before and after.

#include "load-run.h"

#include "localcloud/testing/server.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTest>

#include <iostream>
#include <memory>
#include <vector>

namespace {

using localcloud::testing::Server;

constexpr int Clients = 20;
constexpr int PairingsPerClient = 10;
constexpr int RefreshesPerClient = 250;
constexpr int DeadlineMs = 300000;

// Each connection of a client builds its TLS context from its configuration: with the
// system's authorities as well, that reading would be most of what the clients do.
QSslConfiguration onlyTheServicesAuthority(const Server &server)
{
    QSslConfiguration configuration = server.sslConfiguration();
    configuration.setCaCertificates(server.certificateAuthority());
    return configuration;
}

// One client: pairs its devices one after the other (a fresh code from the page, then the
// pairing), then refreshes user tokens with them in turn.
class LoadClient
{
public:
    LoadClient(Server &server, int index, std::vector<QString> &errors)
        : m_server(server), m_index(index), m_errors(errors)
    { }

    void start() { nextStep(); }
    bool done() const { return m_done; }

private:
    QNetworkRequest request(const QString &path) const
    {
        QNetworkRequest request(m_server.url(path));
        request.setSslConfiguration(m_configuration);
        return request;
    }

    void nextStep()
    {
        if (m_devices.size() < PairingsPerClient) {
            QNetworkRequest page = request("/");
            page.setRawHeader("cookie", m_server.pageCookie());
            get(page, [this](const QByteArray &body) { pair(Server::codeFromPage(body)); });
        } else if (m_refreshes < RefreshesPerClient) {
            QNetworkRequest refresh = request("/token/json/2/user/new");
            refresh.setRawHeader("authorization",
                                 "Bearer " + m_devices[m_refreshes % m_devices.size()]);
            post(refresh, {}, [this](const QByteArray &body) {
                if (body.count('.') != 2)
                    fail("user token is not a JSON web token");
                ++m_refreshes;
                nextStep();
            });
        } else {
            m_done = true;
        }
    }

    void pair(const QString &code)
    {
        QNetworkRequest pairing = request("/token/json/2/device/new");
        pairing.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json"));
        const QByteArray body
            = QJsonDocument(
                  QJsonObject {
                      {"code", code},
                      {"deviceDesc", "load-test"},
                      {"deviceID", QStringLiteral("load-%1-%2").arg(m_index).arg(m_devices.size())},
                      {"secret", ""}})
                  .toJson();
        post(pairing, body, [this](const QByteArray &token) {
            m_devices.push_back(token);
            nextStep();
        });
    }

    template<typename Next>
    void finish(QNetworkReply *reply, Next next)
    {
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, next] {
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status != 200) {
                fail(QStringLiteral("%1 %2: %3 %4")
                         .arg(reply->url().path())
                         .arg(status)
                         .arg(reply->errorString(), QString::fromUtf8(reply->readAll())));
                m_done = true;
                return;
            }
            next(reply->readAll());
        });
    }
    template<typename Next>
    void get(const QNetworkRequest &request, Next next)
    {
        finish(m_manager.get(request), next);
    }
    template<typename Next>
    void post(const QNetworkRequest &request, const QByteArray &body, Next next)
    {
        finish(m_manager.post(request, body), next);
    }

    void fail(const QString &error)
    {
        m_errors.push_back(QStringLiteral("client %1: %2").arg(m_index).arg(error));
    }

    Server &m_server;
    const int m_index;
    std::vector<QString> &m_errors;
    const QSslConfiguration m_configuration = onlyTheServicesAuthority(m_server);
    QNetworkAccessManager m_manager;
    std::vector<QByteArray> m_devices;
    int m_refreshes = 0;
    bool m_done = false;
};

TEST(LocalCloudLoad, pairingsAndRefreshesFromConcurrentClients)
{
    Server server;
    ASSERT_TRUE(lctest::startForLoad(server, DeadlineMs)) << server.errorString().toStdString();
    std::vector<QString> errors;
    std::vector<std::unique_ptr<LoadClient>> clients;
    for (int index = 0; index < Clients; ++index)
        clients.push_back(std::make_unique<LoadClient>(server, index, errors));
    const lctest::LoadRun run = lctest::runLoad(server, clients, DeadlineMs);

    std::cout << "load: " << Clients * PairingsPerClient << " pairings and "
              << Clients * RefreshesPerClient << " refreshes from " << Clients << " clients in "
              << run.seconds << " s; service memory " << run.residentKiBBefore.value_or(-1)
              << " KiB before, " << run.residentKiBAfter.value_or(-1) << " KiB after" << std::endl;

    EXPECT_TRUE(run.finished) << "not done within " << DeadlineMs / 1000 << " s";
    for (size_t index = 0; index < std::min<size_t>(errors.size(), 5); ++index)
        ADD_FAILURE() << errors[index].toStdString();
    EXPECT_TRUE(errors.empty()) << errors.size() << " errors";
    EXPECT_TRUE(server.stop()) << server.errorString().toStdString();
}

} // namespace
