// The D-Bus client against the project's synchroniser program on a bus of the test's own:
// the wire's signatures, a whole sync of a library through the program, heard by nobody else
// on the bus, the program's departure and return, every call refused to an owner of the name
// that runs as another user and every signal of such an owner or of another connection
// ignored, and a failure shown instead of silence without a bus.

#include "syncinterface/synchronizer-dbus-types.h"
#include "syncinterface/synchronizer-dbus.h"

#include "bus-probe.h"

#include "localcloud/testing/client-settings.h"
#include "localcloud/testing/https-client.h"
#include "localcloud/testing/pairing.h"
#include "localcloud/testing/server.h"
#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"
#include "testsupport/helper-process.h"
#include "testsupport/private-system-bus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using qzsync::Status;

// Someone else on the machine, as tests that run as root can stand one up.
constexpr int kOtherUser = 65534;

template<typename T>
QString signatureOf()
{
    return QString::fromLatin1(QDBusMetaType::typeToSignature(QMetaType::fromType<T>()));
}

TEST(SynchronizerWire, everyValueTravelsInItsSignature)
{
    registerSynchronizerDbusTypes();
    const std::vector<std::pair<QString, QString>> rows {
        {signatureOf<entry::Id>(), "(ay)"},
        {signatureOf<entry::file::Path>(), "(ay)"},
        {signatureOf<entry::file::Paths>(), "(aay)"},
        {signatureOf<qzsync::Status>(), "(i)"},
        {signatureOf<qzsync::ProgressType>(), "(i)"},
        {signatureOf<qzsync::ProgressStats>(), "(iidiibibxb)"},
        {signatureOf<qzsync::ExecuteRequest>(), "(asasasb)"},
        {signatureOf<pefm::libs::user::AuthTokenError>(), "((i)s)"},
        {signatureOf<AuthTokenResultDTO>(), "(bay((i)s))"},
    };
    for (const auto &[actual, expected] : rows)
        EXPECT_EQ(actual, expected);
}

TEST(SynchronizerWire, aTokenResultKeepsOnlyItsOwnSideThroughTheBusForm)
{
    using pefm::libs::user::AuthTokenError;
    const pefm::libs::user::AuthTokenResult token = pefm::libs::user::AuthToken {"abc"};
    const AuthTokenResultDTO withToken = AuthTokenResultDTO::fromResult(token);
    EXPECT_TRUE(withToken.hasToken);
    EXPECT_EQ(withToken.tokenBytes, QByteArray("abc"));
    EXPECT_EQ(int(withToken.tokenError.type), 0);
    EXPECT_EQ(withToken.toResult(), token);

    const pefm::libs::user::AuthTokenResult error
        = pestd::make_unexpected(AuthTokenError {AuthTokenError::Type::Unavailable, "gone"});
    const AuthTokenResultDTO withError = AuthTokenResultDTO::fromResult(error);
    EXPECT_FALSE(withError.hasToken);
    EXPECT_TRUE(withError.tokenBytes.isEmpty());
    EXPECT_EQ(withError.toResult(), error);
}

// One system bus for the whole run: the bus library connects to it once per process.
class PrivateSystemBus
{
public:
    static PrivateSystemBus &instance()
    {
        static PrivateSystemBus bus;
        return bus;
    }
    bool isRunning() const { return m_bus.isRunning(); }
    QString address() const { return m_bus.address(); }

private:
    PrivateSystemBus()
    {
        if (m_bus.isRunning())
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_bus.address().toUtf8());
    }

    qztest::PrivateSystemBus m_bus;
};

// A program of the test's on its bus, as another user when a user id is given.
void startOnTheBus(QProcess &process, const QString &program, const QStringList &arguments,
                   std::optional<int> asUser, QProcessEnvironment environment)
{
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                       PrivateSystemBus::instance().address());
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    qztest::tieToTest(process);
    if (!asUser) {
        process.start(program, arguments);
        return;
    }
    const QString id = QString::number(*asUser);
    process.start(QStringLiteral("setpriv"),
                  QStringList {QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id,
                               QStringLiteral("--clear-groups"), program}
                      + arguments);
}

// The other user's process: qz_sync_impostor, as the user given (the test's own when none).
class Impostor
{
public:
    ~Impostor()
    {
        m_process.closeWriteChannel();
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(15000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    bool start(const QStringList &arguments, std::optional<int> asUser)
    {
        startOnTheBus(m_process, QStringLiteral(QZ_SYNC_IMPOSTOR_PROGRAM), arguments, asUser,
                      QProcessEnvironment::systemEnvironment());
        return QTest::qWaitFor([&] { return output().contains("impostor: ready "); }, 10000);
    }
    // Returns once the impostor has sent what the command asks for.
    bool run(const QString &command)
    {
        const QString done = QStringLiteral("impostor: did ") + command + u'\n';
        m_process.write((command + u'\n').toUtf8());
        return QTest::qWaitFor([&] { return output().contains(done); }, 10000);
    }
    QString output()
    {
        m_output += QString::fromUtf8(m_process.readAll());
        return m_output;
    }

private:
    QProcess m_process;
    QString m_output;
};

class SynchronizerProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PrivateSystemBus::instance().isRunning());
        ASSERT_TRUE(cloud.start()) << cloud.errorString().toStdString();
        https = std::make_unique<localcloud::testing::HttpsClient>(cloud.url(),
                                                                   cloud.sslConfiguration());
        device = localcloud::testing::pairDevice(
            cloud, *https, QUuid::createUuid().toString(QUuid::WithoutBraces));
        ASSERT_FALSE(device.userToken.isEmpty());
        // The program reads the desktop program's settings: where the cloud is.
        QSettings settings(config.path() + QStringLiteral("/corvantine/desktop.conf"),
                           QSettings::IniFormat);
        localcloud::testing::pointSettingsAt(settings, cloud);
    }
    void TearDown() override { stopProgram(); }

    // The synchroniser program, as another user when a user id is given.
    bool startProgram(std::optional<int> asUser = std::nullopt)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        startOnTheBus(program, QStringLiteral(QZ_SYNCHRONIZER_PROGRAM), {}, asUser, environment);
        return QTest::qWaitFor([&] { return output().contains("serving no.corvantine.sync"); },
                               10000);
    }
    void stopProgram()
    {
        if (program.state() == QProcess::NotRunning)
            return;
        program.terminate();
        if (!program.waitForFinished(15000)) {
            program.kill();
            program.waitForFinished();
        }
    }
    QString output()
    {
        m_output += QString::fromUtf8(program.readAll());
        return m_output;
    }

    localcloud::testing::Server cloud;
    std::unique_ptr<localcloud::testing::HttpsClient> https;
    localcloud::testing::PairedDevice device;
    qztest::TempDir config;
    qztest::TempDir library;
    QProcess program;
    QString m_output;
};

TEST_F(SynchronizerProgram, aLibrarySyncsThroughTheProgramAndItsDepartureAndReturnAreSeen)
{
    SynchronizerDbus client;
    QSignalSpy statuses(&client, &SynchronizerDbus::syncStatusChanged);
    QSignalSpy fullSyncs(&client, &SynchronizerDbus::requestFullSync);
    QSignalSpy documents(&client, &SynchronizerDbus::documentFinished);
    QSignalSpy progress(&client, &SynchronizerDbus::syncProgressChanged);
    ASSERT_TRUE(startProgram());
    // Registered after the client was made: it asks for the token and a full sync.
    ASSERT_TRUE(fullSyncs.count() > 0 || fullSyncs.wait(5000));
    // Someone else on the bus listens to the synchroniser's interface and, as another user,
    // calls the program to become the one it talks to. A match rule hears whatever is sent
    // to the whole bus, whoever's it is.
    const std::optional<int> otherUser
        = ::getuid() == 0 ? std::optional<int>(kOtherUser) : std::nullopt;
    Impostor listener;
    ASSERT_TRUE(listener.start({}, otherUser)) << listener.output().toStdString();
    ASSERT_TRUE(listener.run(QStringLiteral("listen")));
    if (otherUser) {
        ASSERT_TRUE(listener.run(QStringLiteral("call networkAvailabilityChanged")));
    }
    library.writeFile(QStringLiteral("0a7c1d8e-7e52-4d3a-9a7e-7f3c8a0b1c2d.metadata"),
                      R"({"type":"DocumentType","visibleName":"over the bus"})");
    library.writeFile(QStringLiteral("0a7c1d8e-7e52-4d3a-9a7e-7f3c8a0b1c2d.content"),
                      R"({"fileType":"notebook"})");
    client.networkAvailabilityChanged(true);
    client.authTokenChanged(pefm::libs::user::AuthToken {device.userToken});
    client.execute(library.path(), qzsync::ExecuteRequest {});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !statuses.isEmpty() && statuses.last().at(0).value<Status>() != Status::Syncing;
        },
        30000))
        << output().toStdString();
    EXPECT_EQ(statuses.first().at(0).value<Status>(), Status::Syncing);
    EXPECT_EQ(statuses.last().at(0).value<Status>(), Status::Success)
        << statuses.last().at(1).toString().toStdString() << "\n"
        << output().toStdString();
    EXPECT_TRUE(output().contains("token result received (token)"));
    // The uploaded document's end, whose lists of paths travel as (aay), and the run's
    // progress came over the bus as well; an upload writes nothing here.
    ASSERT_EQ(documents.count(), 1);
    EXPECT_EQ(documents.at(0).at(0).value<entry::Id>(),
              entry::Id("0a7c1d8e-7e52-4d3a-9a7e-7f3c8a0b1c2d"));
    EXPECT_TRUE(documents.at(0).at(1).value<entry::file::Paths>().empty());
    EXPECT_GT(progress.count(), 0);

    // The run's signals left the program before its last status reached the client: once a
    // probe sent after that reached the listener, whatever of the run it could hear had too.
    ASSERT_TRUE(QDBusConnection::systemBus().send(QDBusMessage::createSignal(
        QStringLiteral("/Synchronizer"), QStringLiteral("no.corvantine.test.Impostor"),
        QStringLiteral("probe"))));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return listener.output().contains("impostor: heard probe\n"); }, 20000))
        << listener.output().toStdString();
    const QStringList heard
        = listener.output().split(u'\n').filter(QStringLiteral("impostor: heard "));
    EXPECT_EQ(heard, QStringList {QStringLiteral("impostor: heard probe")})
        << heard.join(u'\n').toStdString();
    if (otherUser) {
        EXPECT_TRUE(output().contains(
            "synchronizer: networkAvailabilityChanged refused: the caller runs as another user"))
            << output().toStdString();
    }

    statuses.clear();
    stopProgram();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !statuses.isEmpty(); }, 5000));
    EXPECT_EQ(statuses.last().at(0).value<Status>(), Status::Aborted);
    EXPECT_EQ(statuses.last().at(1).toString(),
              QStringLiteral("Synchronizer DBus service was unregistered"));
    fullSyncs.clear();
    m_output.clear();
    ASSERT_TRUE(startProgram());
    EXPECT_TRUE(fullSyncs.count() > 0 || fullSyncs.wait(5000));
}

// An owner of the name that runs as someone else could be anybody: it gets no call at all,
// neither the token nor the library's path nor the rest; the sync asked for is shown as failed.
TEST_F(SynchronizerProgram, anOwnerRunningAsAnotherUserGetsNoCall)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "starting an owner as another user needs root";
    SynchronizerDbus client;
    QSignalSpy fullSyncs(&client, &SynchronizerDbus::requestFullSync);
    QSignalSpy statuses(&client, &SynchronizerDbus::syncStatusChanged);
    ASSERT_TRUE(startProgram(65534)) << output().toStdString();
    ASSERT_TRUE(fullSyncs.count() > 0 || fullSyncs.wait(5000));
    qztest::CategoryLogCapture log("qz.syncinterface.overDbus");
    client.authTokenChanged(pefm::libs::user::AuthToken {device.userToken});
    client.execute(library.path(), qzsync::ExecuteRequest {});
    client.networkAvailabilityChanged(true);
    client.releaseEntryLock(entry::Id("0a7c1d8e-7e52-4d3a-9a7e-7f3c8a0b1c2d"));
    client.setAvailableDiskSpace(1 << 30);
    client.requestAbortAndCleanup();
    const QStringList methods {"authTokenChanged",           "execute",
                               "networkAvailabilityChanged", "releaseEntryLock",
                               "setAvailableDiskSpace",      "requestAbortAndCleanup"};
    const auto refusals
        = [&] { return log.messages(QtWarningMsg).filter(QStringLiteral("runs as user 65534")); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return refusals().size() >= methods.size(); }, 20000))
        << refusals().join(u'\n').toStdString();
    for (const QString &method : methods)
        EXPECT_EQ(refusals().filter(QStringLiteral("Refusing to send %1 ").arg(method)).size(), 1)
            << method.toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return !statuses.isEmpty()
                && statuses.last().at(0).value<Status>() == Status::ForeignSynchronizer;
        },
        20000));

    // A call of the test's own on the same connection: once the program has it, it has
    // every message the client sent before.
    QDBusMessage probe = QDBusMessage::createMethodCall(
        QStringLiteral("no.corvantine.sync"), QStringLiteral("/Synchronizer"),
        QStringLiteral("no.corvantine.sync.Synchronizer"), QStringLiteral("authTokenChanged"));
    probe << QVariant::fromValue(
        AuthTokenResultDTO::fromResult(pestd::make_unexpected(pefm::libs::user::AuthTokenError {
            pefm::libs::user::AuthTokenError::Type::Unavailable, "probe"})));
    ASSERT_TRUE(QDBusConnection::systemBus().send(probe));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return output().contains("token result received (error)"); }, 20000))
        << output().toStdString();
    EXPECT_FALSE(output().contains("token result received (token)")) << output().toStdString();
    for (const QString &method : methods.mid(1))
        EXPECT_FALSE(output().contains(method + QStringLiteral(" received")))
            << output().toStdString();
}

// Signals that look like the synchroniser's, as someone else can send them: a document
// finished with its files deleted, paths deleted, a status of a run that never was, progress,
// a token refresh. From an owner of the name that runs as another user, before the client
// called and after its call was refused, or from another user's connection beside the real
// synchroniser; to the whole bus or to the client alone: none reaches the program.
TEST_F(SynchronizerProgram, signalsOfAnotherUserReachNothing)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "starting a process as another user needs root";
    const struct
    {
        const char *name;
        bool impostorOwnsTheName;
        bool clientCalled;
    } rows[] = {
        {"the name's owner runs as another user, before any call", true, false},
        {"the name's owner runs as another user, after the refused call", true, true},
        {"another user's connection beside the real synchronizer", false, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        SynchronizerDbus client;
        std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> spies;
        const auto spy = [&](const char *member, auto signal) {
            spies.emplace_back(QString::fromLatin1(member),
                               std::make_unique<QSignalSpy>(&client, signal));
        };
        spy("documentFinished", &SynchronizerDbus::documentFinished);
        spy("documentProgress", &SynchronizerDbus::documentProgress);
        spy("entryFailed", &SynchronizerDbus::entryFailed);
        spy("pathsDeleted", &SynchronizerDbus::pathsDeleted);
        spy("requestTokenRefresh", &SynchronizerDbus::requestTokenRefresh);
        spy("syncProgressChanged", &SynchronizerDbus::syncProgressChanged);
        spy("syncStatusChanged", &SynchronizerDbus::syncStatusChanged);
        QSignalSpy statuses(&client, &SynchronizerDbus::syncStatusChanged);

        Impostor impostor;
        if (row.impostorOwnsTheName) {
            ASSERT_TRUE(impostor.start({QStringLiteral("--own")}, kOtherUser))
                << impostor.output().toStdString();
        } else {
            ASSERT_TRUE(startProgram()) << output().toStdString();
            ASSERT_TRUE(impostor.start({}, kOtherUser)) << impostor.output().toStdString();
        }
        if (row.clientCalled && row.impostorOwnsTheName) {
            client.execute(library.path(), qzsync::ExecuteRequest {});
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return !statuses.isEmpty()
                        && statuses.last().at(0).value<Status>() == Status::ForeignSynchronizer;
                },
                20000));
        } else if (row.clientCalled) {
            // A call the synchroniser answers with no signal: once it has it, the client
            // has checked the synchroniser and takes its signals.
            client.networkAvailabilityChanged(false);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return output().contains("networkAvailabilityChanged received"); }, 20000))
                << output().toStdString();
        }
        for (const auto &[member, signalSpy] : spies)
            signalSpy->clear();

        BusProbe probe(QDBusConnection::systemBus());
        const QString clientName = QDBusConnection::systemBus().baseService();
        for (const QString &destination : {QStringLiteral("-"), clientName}) {
            for (const auto &[member, signalSpy] : spies)
                ASSERT_TRUE(impostor.run(QStringLiteral("emit %1 %2").arg(destination, member)))
                    << impostor.output().toStdString();
        }
        const int probesBefore = probe.seen();
        ASSERT_TRUE(impostor.run(QStringLiteral("probe ") + clientName));
        ASSERT_TRUE(probe.waitBeyond(probesBefore));
        for (const auto &[member, signalSpy] : spies)
            EXPECT_EQ(signalSpy->count(), 0) << member.toStdString();
        stopProgram();
        m_output.clear();
    }
}

// Without a bus no run would ever report: the client shows a failed sync instead.
TEST(SynchronizerWithoutBus, aSyncWithoutABusFailsWithAMessage)
{
    EXPECT_EXIT(
        {
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus");
            SynchronizerDbus client;
            QSignalSpy statuses(&client, &SynchronizerDbus::syncStatusChanged);
            client.execute(QStringLiteral("/tmp/library"), qzsync::ExecuteRequest {});
            const bool reported = statuses.count() == 0 && statuses.wait(2000)
                && statuses.last().at(0).value<Status>() == Status::CommunicationError
                && statuses.last().at(1).toString().startsWith(
                    QStringLiteral("No connection to the synchronizer's bus"));
            std::_Exit(reported ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
