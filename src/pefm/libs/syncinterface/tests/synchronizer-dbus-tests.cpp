// The D-Bus client against the project's synchroniser program on a bus of the test's own:
// the wire's signatures, a whole sync of a library through the program, the program's
// departure and return, a token refused to an owner of the name that runs as another user,
// and a failure shown instead of silence without a bus.

#include "syncinterface/synchronizer-dbus-types.h"
#include "syncinterface/synchronizer-dbus.h"

#include "localcloud/testing/https-client.h"
#include "localcloud/testing/pairing.h"
#include "localcloud/testing/server.h"
#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"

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
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using qzsync::Status;

// T must already be registered with Qt D-Bus; an unregistered type has no signature and gives an
// empty string.
template<typename T>
QString signatureOf()
{
    return QString::fromLatin1(QDBusMetaType::typeToSignature(QMetaType::fromType<T>()));
}

TEST(SynchronizerWire, everyValueTravelsInItsSignature)
{
    registerSynchronizerDbusTypes();
    // Both ends must agree on these strings, since D-Bus carries the signature with the message.
    // In ProgressStats, (iidiibi) is two ints, a double, two ints, a bool and an int;
    // ExecuteRequest is three string lists and a bool.
    const std::vector<std::pair<QString, QString>> rows {
        {signatureOf<entry::Id>(), "(ay)"},
        {signatureOf<entry::file::Path>(), "(ay)"},
        {signatureOf<entry::file::Paths>(), "(aay)"},
        {signatureOf<qzsync::Status>(), "(i)"},
        {signatureOf<qzsync::ProgressType>(), "(i)"},
        {signatureOf<qzsync::ProgressStats>(), "(iidiibi)"},
        {signatureOf<qzsync::ExecuteRequest>(), "(asasasb)"},
        {signatureOf<pefm::libs::user::AuthTokenError>(), "((i)s)"},
        {signatureOf<AuthTokenResultDTO>(), "(bay((i)s))"},
    };
    for (const auto &[actual, expected] : rows)
        EXPECT_EQ(actual, expected);
}

// A D-Bus struct has no optional members, so both sides travel and hasToken tells which one
// counts. The round trip must give back an equal result for a token and for an error.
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
        // Built on the first call and destroyed at process exit, so the tests share one daemon.
        static PrivateSystemBus bus;
        return bus;
    }
    // The address is set last in the constructor, so an early return there leaves it empty.
    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }

private:
    PrivateSystemBus()
    {
        const QString config = m_folder.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        // Anyone may own any name here: the client, not the bus, must tell owners apart.
        file.write(
            R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="signal"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
  </policy>
</busconfig>
)");
        file.close();
        // Without forking, the daemon stays this QProcess's child, so terminate reaches it. The
        // socket name under /tmp is picked by the daemon, hence the printed address on standard
        // output.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(10000))
            return;
        // Loops until a whole line is there, as output may arrive in pieces; ten seconds without
        // new output, or the daemon's exit, end the wait.
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(10000)) { }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        // Has to be set before the first use of QDBusConnection::systemBus(), which reads it when
        // connecting; SetUp gets here before a test makes its client.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8());
    }
    ~PrivateSystemBus()
    {
        // Runs before the members go, so the configuration folder outlives the daemon.
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }

    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
};

// Gives each test its own local cloud, paired device, settings folder and library, while the bus
// is shared. The program is not started here: tests first create the client, so that it sees the
// service name being registered.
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
        // settings is a local, so its destructor writes the file at the end of SetUp, before
        // startProgram can run.
        settings.setValue("ServiceEnvironment", "Localhost");
        settings.setValue("Network/LocalhostAddress",
                          QStringLiteral("127.0.0.1:%1").arg(cloud.port()));
        settings.setValue("Network/CaBundle", cloud.certificateAuthorityPath());
    }
    void TearDown() override { stopProgram(); }

    // The synchroniser program, as another user when a user id is given.
    bool startProgram(std::optional<int> asUser = std::nullopt)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                           PrivateSystemBus::instance().address());
        program.setProcessEnvironment(environment);
        // Log lines on standard error then also reach output(), whose text the tests search.
        program.setProcessChannelMode(QProcess::MergedChannels);
        if (asUser) {
            const QString id = QString::number(*asUser);
            // setpriv replaces itself with the program, so terminate in stopProgram still reaches
            // the program.
            program.start(QStringLiteral("setpriv"),
                          {QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id,
                           QStringLiteral("--clear-groups"),
                           QStringLiteral(QZ_SYNCHRONIZER_PROGRAM)});
        } else {
            program.start(QStringLiteral(QZ_SYNCHRONIZER_PROGRAM), {});
        }
        // Waiting runs the event loop, so the client's signals may already have arrived when this
        // returns.
        return QTest::qWaitFor([&] { return output().contains("serving no.corvantine.sync"); },
                               10000);
    }
    void stopProgram()
    {
        // Lets TearDown follow a test that stopped the program itself.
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
        // readAll drains the process buffer, so the text is gathered in m_output; otherwise a line
        // read by one search would be lost to the next.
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
    // Made before the program starts, since the watcher reports only changes after it exists.
    SynchronizerDbus client;
    QSignalSpy statuses(&client, &SynchronizerDbus::syncStatusChanged);
    QSignalSpy fullSyncs(&client, &SynchronizerDbus::requestFullSync);
    ASSERT_TRUE(startProgram());
    // Registered after the client was made: it asks for the token and a full sync.
    ASSERT_TRUE(fullSyncs.count() > 0 || fullSyncs.wait(5000));
    library.writeFile(QStringLiteral("0a7c1d8e-7e52-4d3a-9a7e-7f3c8a0b1c2d.metadata"),
                      R"({"type":"DocumentType","visibleName":"over the bus"})");
    library.writeFile(QStringLiteral("0a7c1d8e-7e52-4d3a-9a7e-7f3c8a0b1c2d.content"),
                      R"({"fileType":"notebook"})");
    client.networkAvailabilityChanged(true);
    client.authTokenChanged(pefm::libs::user::AuthToken {device.userToken});
    // This leaves before the token, whose owner lookups need the event loop; the service holds the
    // request until the token arrives.
    client.execute(library.path(), qzsync::ExecuteRequest {});
    // An empty list means nothing was reported yet; a last status of Syncing means the run is
    // still going.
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

    // Drops the Success of the finished run, so that the status awaited below comes from the
    // departure.
    statuses.clear();
    stopProgram();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !statuses.isEmpty(); }, 5000));
    EXPECT_EQ(statuses.last().at(0).value<Status>(), Status::Aborted);
    EXPECT_EQ(statuses.last().at(1).toString(),
              QStringLiteral("Synchronizer DBus service was unregistered"));
    fullSyncs.clear();
    // Without this the first start's serving line would satisfy startProgram at once.
    m_output.clear();
    ASSERT_TRUE(startProgram());
    // The signal may have come during startProgram; wait alone would look only for a further one.
    EXPECT_TRUE(fullSyncs.count() > 0 || fullSyncs.wait(5000));
}

// An owner of the name that runs as someone else could be anybody: it gets the calls but
// never the token.
TEST_F(SynchronizerProgram, theTokenIsRefusedToAnOwnerRunningAsAnotherUser)
{
    // Running as root also makes 65534 a refused uid: only 0 passes then.
    if (::getuid() != 0)
        GTEST_SKIP() << "starting an owner as another user needs root";
    SynchronizerDbus client;
    QSignalSpy fullSyncs(&client, &SynchronizerDbus::requestFullSync);
    ASSERT_TRUE(startProgram(65534)) << output().toStdString();
    ASSERT_TRUE(fullSyncs.count() > 0 || fullSyncs.wait(5000));
    qztest::CategoryLogCapture log("qz.syncinterface.overDbus");
    client.authTokenChanged(pefm::libs::user::AuthToken {device.userToken});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !log.messages(QtWarningMsg).isEmpty(); }, 5000));
    EXPECT_TRUE(log.messages(QtWarningMsg).constFirst().contains("runs as user 65534"));
    // Gives a wrongly sent token time to show up in the output, since absence cannot be waited
    // for.
    QTest::qWait(300);
    EXPECT_FALSE(output().contains("token result received")) << output().toStdString();
}

// Without a bus no run would ever report: the client shows a failed sync instead.
TEST(SynchronizerWithoutBus, aSyncWithoutABusFailsWithAMessage)
{
    // The block runs in a child process, so its changed bus address does not touch the other
    // tests, and the exit code carries the verdict. The count must still be zero right after
    // execute, which shows that the status is emitted only from the event loop.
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
