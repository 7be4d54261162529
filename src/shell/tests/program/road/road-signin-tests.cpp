// A person's first steps: tools/run starts the local cloud and the program from a fresh home,
// the person types the printed code into the wizard, and the account stays through a restart.
// Nothing here writes the program's settings or starts a bus: the script does all of it. The
// window at each road's end is kept as a committed picture (checked by eye;
// QZ_UPDATE_REFERENCES=1 rewrites it).

#include "localcloud/testing/https-client.h"
#include "localcloud/testing/server.h"

#include "testsupport/fixtures.h"

#include <QDir>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

// Last: it brings Xlib's macros.
#include "road-steps.h"

namespace {

using windowtest::modesOf;
using windowtest::RoadProgram;
using windowtest::ShownWindow;
using windowtest::typeCode;
using windowtest::waitForLook;

constexpr int StartTimeoutMs = 60000;

// The field of the wizard, in the window (see login-window.png).
constexpr QPoint CodeField {578, 499};

// The local cloud's page as the owner's browser sees it: opened from the printed address,
// whose secret then lives in a cookie.
class Browser
{
public:
    explicit Browser(RoadProgram &program)
        : m_page(program.pageAddress()),
          m_client(QUrl(m_page.toString(QUrl::RemovePath | QUrl::RemoveQuery)),
                   configuration(program))
    { }

    QByteArray open() { return m_client.get(m_page.toString()).body; }
    // Presses the Remove button of the one device the page lists.
    int removeTheDevice(const QByteArray &page)
    {
        static const QRegularExpression button(
            QStringLiteral(R"x(name="device" value="([^"]+)")x"));
        const QRegularExpressionMatch match = button.match(QString::fromUtf8(page));
        if (!match.hasMatch())
            return 0;
        return m_client
            .post(QStringLiteral("/devices/remove"),
                  "device=" + QUrl::toPercentEncoding(match.captured(1)),
                  {{"content-type", "application/x-www-form-urlencoded"}})
            .status;
    }

private:
    static QSslConfiguration configuration(RoadProgram &program)
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(
            QSslCertificate::fromPath(program.cloudDataFolder() + QStringLiteral("/ca.pem")));
        return configuration;
    }

    QUrl m_page;
    localcloud::testing::HttpsClient m_client;
};

TEST(RoadSignIn, PairsWithThePrintedCodeAndStaysSignedInAfterARestart)
{
    const QImage wizard = windowtest::roadReference("login-window.png");
    const QImage library = windowtest::roadReference("main-window.png");
    ASSERT_FALSE(wizard.isNull() || library.isNull());
    windowtest::XInput keyboard;
    ASSERT_TRUE(keyboard.isReady());
    qztest::TempDir home;

    QString firstCode;
    {
        RoadProgram first(home.path());
        const auto window = first.waitForWindow();
        ASSERT_TRUE(window) << first.output().toStdString();
        firstCode = first.code();
        ASSERT_FALSE(firstCode.isEmpty()) << first.output().toStdString();
        EXPECT_LT(windowtest::differingShare(waitForLook(*window, wizard, 10000), wizard), 0.01);

        typeCode(keyboard, *window, firstCode);
        EXPECT_LT(windowtest::differingShare(waitForLook(*window, library, 30000), library), 0.01)
            << first.output().toStdString();
        // The settings that the script wrote and the program keeps (the protected developer
        // password, imported paths, share addresses, the cloud's address) are the user's alone.
        EXPECT_EQ(modesOf(home.filePath("xdg_config_home/corvantine")), "700");
        EXPECT_EQ(modesOf(home.filePath("xdg_config_home/corvantine/desktop.conf")), "600");

        // Ctrl+W in the library closes the window, and the program ends with it.
        keyboard.pressChord({XK_Control_L}, XK_w);
        EXPECT_EQ(first.waitForExit(30000), 0) << first.output().toStdString();
    }

    RoadProgram second(home.path());
    const auto window = second.waitForWindow();
    ASSERT_TRUE(window) << second.output().toStdString();
    // The account is there from the first frame on: the wizard never shows.
    EXPECT_GT(windowtest::differingShare(windowtest::grabWindow(*window), wizard), 0.01);
    // A fresh code on each start, though none is needed now.
    EXPECT_FALSE(second.code().isEmpty());
    EXPECT_NE(second.code(), firstCode);
    const QImage shown = waitForLook(*window, library, 30000);
    EXPECT_LT(windowtest::differingShare(shown, library), 0.01) << second.output().toStdString();
    const auto end = windowtest::compareWithReference(windowtest::grabWindow(*window),
                                                      QStringLiteral("road-signin-restarted.png"));
    EXPECT_LT(end.share, 0.01) << end.describe();
    EXPECT_EQ(second.terminate(), 0) << second.output().toStdString();
}

TEST(RoadSignIn, AProgramThatLostItsAccountPairsAgainOnceThePageRemovesIt)
{
    const QImage library = windowtest::roadReference("main-window.png");
    ASSERT_FALSE(library.isNull());
    windowtest::XInput keyboard;
    ASSERT_TRUE(keyboard.isReady());
    qztest::TempDir home;
    {
        RoadProgram first(home.path());
        const auto window = first.waitForWindow();
        ASSERT_TRUE(window) << first.output().toStdString();
        typeCode(keyboard, *window, first.code());
        ASSERT_LT(windowtest::differingShare(waitForLook(*window, library, 30000), library), 0.01)
            << first.output().toStdString();
        EXPECT_EQ(first.terminate(), 0);
    }
    // The keyring goes, as it does with a new user profile or a reinstalled system: the cloud
    // still knows the computer, the computer no longer knows its account.
    ASSERT_TRUE(QDir(home.filePath("xdg_data_home/keyrings")).removeRecursively());

    RoadProgram second(home.path());
    const auto window = second.waitForWindow();
    ASSERT_TRUE(window) << second.output().toStdString();
    typeCode(keyboard, *window, second.code());
    ASSERT_TRUE(second.waitUntil(
        [&] { return second.output().contains(QLatin1String("Failed to fetch device token")); },
        30000))
        << second.output().toStdString();
    EXPECT_TRUE(second.output().contains(QLatin1String("409")));
    const auto refused = windowtest::compareWhenShown(
        *window, QStringLiteral("road-signin-already-connected.png"));
    EXPECT_LT(refused.share, 0.01) << refused.describe();

    Browser browser(second);
    const QByteArray page = browser.open();
    const QString code = localcloud::testing::Server::codeFromPage(page);
    ASSERT_FALSE(code.isEmpty()) << page.toStdString();
    // The browser follows the answer back to the page.
    EXPECT_EQ(browser.removeTheDevice(page), 200);
    EXPECT_FALSE(browser.open().contains("name=\"device\""));

    keyboard.click(window->position + CodeField);
    keyboard.pressChord({XK_Control_L}, XK_a);
    typeCode(keyboard, *window, code);
    const QImage shown = waitForLook(*window, library, 30000);
    EXPECT_LT(windowtest::differingShare(shown, library), 0.01) << second.output().toStdString();
    const auto end
        = windowtest::compareWithReference(shown, QStringLiteral("road-signin-paired-again.png"));
    EXPECT_LT(end.share, 0.01) << end.describe();
    EXPECT_EQ(second.terminate(), 0) << second.output().toStdString();
}

// Everything that the program and the local cloud log during a pairing, with every category
// at debug, Qt's own included: no token, no code and no secret of the page.
TEST(RoadSignIn, NoLogOfAPairingHoldsASecret)
{
    const QImage library = windowtest::roadReference("main-window.png");
    windowtest::XInput keyboard;
    ASSERT_TRUE(keyboard.isReady());
    qztest::TempDir home;
    QProcessEnvironment everything;
    everything.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=true"));
    RoadProgram program(home.path(), everything);
    const auto window = program.waitForWindow();
    ASSERT_TRUE(window) << program.output().right(20000).toStdString();
    const QString code = program.code();
    const QString secret
        = QUrlQuery(program.pageAddress()).queryItemValue(QStringLiteral("secret"));
    ASSERT_FALSE(code.isEmpty() || secret.isEmpty());
    typeCode(keyboard, *window, code);
    EXPECT_LT(windowtest::differingShare(waitForLook(*window, library, 30000), library), 0.01);
    // A look at the page logs its requests too.
    Browser browser(program);
    EXPECT_TRUE(browser.open().contains("<h2>Devices</h2>"));
    EXPECT_EQ(program.terminate(), 0);

    // What the script printed for the person who started it is no log.
    QStringList logged = program.output().split(u'\n');
    logged.removeIf([](const QString &line) {
        return line.startsWith(QLatin1String("Connect a device: "))
            || line.startsWith(QLatin1String("localcloud: page "));
    });
    const QString log = logged.join(u'\n');
    // The debug records of both sides are there.
    EXPECT_TRUE(log.contains(QLatin1String("qt.httpserver"))
                || log.contains(QLatin1String("qz.localcloud")));
    EXPECT_TRUE(log.contains(QLatin1String("qz.network.authentication")));
    EXPECT_FALSE(log.contains(code));
    EXPECT_FALSE(log.contains(secret));
    // A token's first 20 characters may be logged; a whole header and its claims never.
    static const QRegularExpression token(QStringLiteral(R"(eyJ[A-Za-z0-9_-]*\.[A-Za-z0-9_-]{8})"));
    const QRegularExpressionMatch leaked = token.match(log);
    EXPECT_FALSE(leaked.hasMatch())
        << log.mid(std::max<qsizetype>(0, leaked.capturedStart() - 300), 600).toStdString();
    static const QRegularExpression bearer(QStringLiteral(R"(Bearer [A-Za-z0-9_-]{21})"));
    EXPECT_FALSE(bearer.match(log).hasMatch());
}

} // namespace
