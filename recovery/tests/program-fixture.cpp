#include "program-fixture.h"

#include "testsupport/helper-process.h"

#include <QProcessEnvironment>

#include <sstream>
#include <unistd.h>

namespace qzrecover {

namespace fs = std::filesystem;

namespace {

const char *const kProducts[] = {"gadget", "tablet1", "tablet2", "tablet3"};
const char *const kSuffixes[] = {".ext4.verity.gz", "-imx-boot", ".wic.zst", ".wic.bmap"};

} // namespace

void ProgramTest::SetUp()
{
    const fs::path root = home / "served";
    home.write("served/host/release-latest", "0.1.0\r\n");
    home.write("served/device/release-latest", std::string(kDeviceRelease) + "\n");
    // The flashing program the service hands out is the stand-in itself.
    home.write("served/host/0.1.0/x86_64-unknown-linux-gnu-public/bin/uuu",
               readText(QZ_UUU_STANDIN));
    for (const char *product : kProducts) {
        for (const char *suffix : kSuffixes)
            home.write("served/" + devicePath(product, suffix), imageContent(product, suffix));
    }
    fs::create_directories(home / "tmp");
    fs::create_directories(home / "uuu");
    server = std::make_unique<ArtifactServer>(root);
}

std::string ProgramTest::imageContent(const std::string &product, const std::string &suffix)
{
    // Big enough to arrive in several pieces.
    std::string content = product + suffix + "\n";
    content.resize(200000, static_cast<char>('a' + product.size() % 26));
    return content;
}

std::string ProgramTest::devicePath(const std::string &product, const std::string &suffix) const
{
    const std::string build
        = "corvantine-production-image-" + std::string(kDeviceRelease) + "-" + product + "-public";
    return "device/" + std::string(kDeviceRelease) + "/public/" + product + "/" + build + "/"
        + build + suffix;
}

void ProgramTest::fault(const std::string &product, const std::string &suffix,
                        const std::string &how) const
{
    home.write("served/" + devicePath(product, suffix) + ".fault", how + "\n");
}

namespace {

// One word for sh -c, whatever it holds.
QString shellWord(const QString &word)
{
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

ProgramRun ProgramTest::run(const std::vector<std::string> &arguments,
                            const std::map<std::string, std::string> &environment,
                            const RunSetting &setting) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const std::map<std::string, std::string> base = {
        {"TMPDIR", (home / "tmp").string()},
        {"UUU_STANDIN_DIR", (home / "uuu").string()},
        {"QZ_RECOVER_ARTIFACT_URL", server->url()},
        {"SSL_CERT_FILE", server->certFile().string()},
        {"NO_COLOR", "1"},
        {"QZ_RECOVER_RESTART_TICK_MS", "10"},
        {"QZ_RECOVER_STALL_SECONDS", "2"},
        {"QZ_RECOVER_UUU_STALL_SECONDS", "2"},
    };
    for (const auto &[name, value] : base)
        env.insert(QString::fromStdString(name), QString::fromStdString(value));
    for (const auto &[name, value] : environment)
        env.insert(QString::fromStdString(name), QString::fromStdString(value));
    for (const std::string &name : setting.unset)
        env.remove(QString::fromStdString(name));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QString::fromStdString(home.path().string()));
    QStringList list;
    for (const std::string &argument : arguments)
        list << QString::fromStdString(argument);
    qztest::tieToTest(process);
    if (setting.terminal) {
        env.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/sh"));
        process.setProcessEnvironment(env);
        // script(1) runs the command on a pseudo-terminal of its own and passes its exit
        // status on (-e).
        QString command = shellWord(QStringLiteral(QZ_RECOVER_SCRIPTED));
        for (const QString &argument : list)
            command += QLatin1Char(' ') + shellWord(argument);
        process.start(QStringLiteral("script"),
                      {QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("-c"), command,
                       QStringLiteral("/dev/null")});
        process.closeWriteChannel();
    } else {
        process.start(QStringLiteral(QZ_RECOVER_SCRIPTED), list);
    }
    ProgramRun result;
    if (!process.waitForFinished(120000)) {
        ADD_FAILURE() << "qz_recover did not end";
        process.kill();
        process.waitForFinished();
    }
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
}

std::vector<std::vector<std::string>> ProgramTest::uuuCalls() const
{
    std::vector<std::vector<std::string>> calls;
    std::istringstream in(readText(home / "uuu" / "calls"));
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> call;
        std::size_t from = 0;
        for (std::size_t at = line.find('\x1f'); at != std::string::npos;
             at = line.find('\x1f', from)) {
            call.push_back(line.substr(from, at - from));
            from = at + 1;
        }
        calls.push_back(call);
    }
    return calls;
}

void ProgramTest::afterReset(const std::vector<ScriptedDevice> &devices) const
{
    home.write("uuu/after-reset.json", usbListJson(devices));
}

void ProgramTest::uuuExitCodes(const std::string &codes) const
{
    home.write("uuu/codes", codes);
}

fs::path ProgramTest::artifactsDirectory() const
{
    return home / "tmp" / ("Corvantine-" + std::to_string(::geteuid())) / "data";
}

} // namespace qzrecover
