/*
 * Checks which HTTP transport is chosen, what is logged about the choice, how the Curl module is
 * loaded, and how the user agent string is put together. The choice depends on process-wide state,
 * an environment variable and a stored setting, so those tests share a fixture that resets it
 * around each of them. The module and user agent tests pass in what they need and do without the
 * fixture.
 */
#include "backend-module.h"
#include "http/backend.h"
#include "http/user-agent.h"

#include "version/version.h"

#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStringList>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

class BackendChoiceTest : public ::testing::Test
{
protected:
    BackendChoiceTest()
    {
        // A default QSettings finds its store by these two names, so they are set before any test
        // opens one. The clear in the destructor then empties the tests' own store.
        QCoreApplication::setOrganizationName("corvantine-tests");
        QCoreApplication::setApplicationName("http-tests");
        // A value inherited from the shell that runs the tests would otherwise override the
        // setting.
        qunsetenv("ENABLE_CURL_HTTP_BACKEND");
    }
    ~BackendChoiceTest() override
    {
        qunsetenv("ENABLE_CURL_HTTP_BACKEND");
        QSettings().clear();
    }

    static void setSetting(const QVariant &value)
    {
        QSettings settings;
        settings.setValue("Experimental/UseCurlHttpBackend", value);
    }
};

TEST_F(BackendChoiceTest, theEnvironmentVariableDecidesAloneWhenSet)
{
    // A null environment means that the variable is unset, and an invalid QVariant that no setting
    // is stored. The empty string differs from null: the variable is then set, and it still beats
    // a true setting.
    struct Row
    {
        const char *name;
        const char *environment;
        QVariant setting;
        bool curl;
    };
    // The variable is read as a number with C prefixes: "0x10" is 16 and picks Curl, "00" is zero
    // and picks Qt. Text that is no number counts as zero and does not fall through to the
    // setting.
    const Row rows[] = {
        {"nothing set", nullptr, QVariant(), false},
        {"setting true", nullptr, true, true},
        {"setting as text", nullptr, QString("true"), true},
        {"setting false", nullptr, false, false},
        {"0 over a true setting", "0", true, false},
        {"1 over a false setting", "1", false, true},
        {"hexadecimal", "0x10", false, true},
        {"octal zero", "00", true, false},
        {"not a number", "yes", true, false},
        {"empty", "", true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The store outlasts a row, so without this a row with no setting would see the one before
        // it.
        QSettings().clear();
        if (row.setting.isValid())
            setSetting(row.setting);
        if (row.environment)
            qputenv("ENABLE_CURL_HTTP_BACKEND", row.environment);
        else
            qunsetenv("ENABLE_CURL_HTTP_BACKEND");
        EXPECT_EQ(http::useCurlBackend(), row.curl);
    }
}

TEST_F(BackendChoiceTest, logsWhereTheChoiceCameFrom)
{
    {
        // The inner scope ends this capture before the second one starts, so each sees only its
        // own messages.
        qztest::CategoryLogCapture log("qz.http.backend", true);
        EXPECT_FALSE(http::useCurlBackend());
        EXPECT_EQ(log.messages(),
                  (std::vector<QString> {"UseCurlHttpBackend=false from config",
                                         "Using Qt HTTP backend"}));
    }
    qztest::CategoryLogCapture fromEnvironment("qz.http.backend", true);
    qputenv("ENABLE_CURL_HTTP_BACKEND", "1");
    setSetting(QVariant());
    EXPECT_TRUE(http::useCurlBackend());
    // The expected list has no line about the config: once the variable is set, the setting is not
    // reported.
    EXPECT_EQ(fromEnvironment.messages(),
              (std::vector<QString> {"ENABLE_CURL_HTTP_BACKEND=true from environment variable",
                                     "Using Curl HTTP backend"}));
}

TEST_F(BackendChoiceTest, aSettingThatIsNoBooleanFallsBackToQt)
{
    // A list of two strings has no conversion to bool, which leads to the default and a warning.
    setSetting(QStringList {"a", "b"});
    qztest::CategoryLogCapture log("qz.http.backend");
    EXPECT_FALSE(http::loadUseCurlBackendFromSettings());
    EXPECT_EQ(log.messages(),
              std::vector<QString> {
                  "UseCurlHttpBackend from config not convertable to bool, using default (false)"});
}

// A program without the transport's module, or with a file of that name that is no module,
// ends with a reason that names the file; a program that links the transport uses its own.
TEST(CurlBackendModule, aModuleThatCannotServeIsNamedInTheReason)
{
    qztest::TempDir folder;
    Dl_info qtCore {};
    // The address of a Qt function leads to the file of the library that holds it: a real,
    // loadable library that is not a transport module.
    ASSERT_NE(::dladdr(reinterpret_cast<void *>(&qVersion), &qtCore), 0);
    struct Row
    {
        const char *name;
        QString path;
        const char *reason;
    };
    // Each row gets one step further: no file at all, a file the loader rejects, and a library
    // that loads but lacks the entry.
    const Row rows[] = {
        {"missing", folder.path() + "/qz_http_curl.so", "is missing"},
        {"no library", folder.writeFile("text.so", "not a library"), "could not be loaded"},
        {"a library without the entry", QString::fromLocal8Bit(qtCore.dli_fname), "has no entry"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QString error;
        EXPECT_EQ(http::detail::loadCurlBackendModule(row.path, error), nullptr);
        EXPECT_TRUE(error.contains(row.path)) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(row.reason))) << error.toStdString();
    }
    QString error;
    // The folder holds no qz_http_curl.so, so this can only succeed through the entry linked into
    // the test program.
    EXPECT_EQ(http::detail::findCurlBackend(folder.path(), error), &qz_http_curl_backend);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

TEST(UserAgent, namesProgramVersionAndSystem)
{
    const std::string system = pefm::libs::version::getSystemInfo();
    EXPECT_EQ(http::defaultUserAgent({"Desk", "1.2.3.4", std::nullopt}),
              "Desk/1.2.3.4 (" + system + ")");
    EXPECT_EQ(http::defaultUserAgent({"Desk", "1.2.3.4", "test run"}),
              "Desk/1.2.3.4 (" + system + "; test run)");
    // An empty comment must give the same text as none, without a stray "; ".
    EXPECT_EQ(http::defaultUserAgent({"Desk", "1.2.3.4", ""}), "Desk/1.2.3.4 (" + system + ")");
    EXPECT_EQ(http::defaultUserAgent(),
              QCoreApplication::applicationName().toStdString() + "/"
                  + pefm::libs::version::getVersion() + " (" + system + ")");
}

} // namespace
