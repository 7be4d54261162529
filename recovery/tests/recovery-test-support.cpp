/*
 * Gives the recovery tests real resources that last as long as the object holding them: a
 * temporary folder, an environment variable naming a JSON file in such a folder, and a child
 * server process. Constructors acquire and destructors release, so the order of declaration in a
 * test decides the order of teardown. Device lists become text in usbListJson and reach the disk
 * through TestFolder::write.
 */
#include "recovery-test-support.h"

#include "testsupport/helper-process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace qzrecover {

namespace fs = std::filesystem;

TestFolder::TestFolder()
{
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    for (;;) {
        m_path = base / ("qzr-test-" + std::to_string(random()));
        // Returns false when the folder already exists, so a name in use leads to another draw;
        // other errors throw and end the loop.
        if (fs::create_directory(m_path))
            break;
    }
}

TestFolder::~TestFolder()
{
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

void TestFolder::write(const std::string &relative, const std::string &content) const
{
    const fs::path file = m_path / relative;
    fs::create_directories(file.parent_path());
    // The temporary stream is closed at the end of this statement, so the content is in the file
    // when write returns.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
}

std::string readText(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string usbListJson(const std::vector<ScriptedDevice> &devices)
{
    std::string json = "[";
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const ScriptedDevice &d = devices[i];
        json += i ? "," : "";
        json += "{\"bus\":" + std::to_string(d.bus) + ",\"address\":" + std::to_string(d.address)
            + ",\"ports\":[";
        for (std::size_t p = 0; p < d.ports.size(); ++p)
            json += (p ? "," : "") + std::to_string(d.ports[p]);
        json += "],\"vendor\":" + std::to_string(d.vendor)
            + ",\"product\":" + std::to_string(d.product) + "}";
    }
    return json + "]";
}

ScriptedUsb::ScriptedUsb()
{
    // Set before the file exists: until set or setRaw runs, the scripted bus finds no file and
    // reports no devices.
    setenv("QZ_RECOVER_USB_LIST", file().c_str(), 1);
}

ScriptedUsb::~ScriptedUsb()
{
    unsetenv("QZ_RECOVER_USB_LIST");
}

void ScriptedUsb::set(const std::vector<ScriptedDevice> &devices) const
{
    setRaw(usbListJson(devices));
}

void ScriptedUsb::setRaw(const std::string &json) const
{
    m_folder.write("usb.json", json);
}

// The certificates go beside root, not in it: root /x/files gives /x/certs.
ArtifactServer::ArtifactServer(const fs::path &root) : m_certs(root.parent_path() / "certs")
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    qztest::tieToTest(m_process);
    m_process.start(
        QStringLiteral(QZ_ARTIFACT_SERVER),
        {QString::fromStdString(root.string()), QString::fromStdString(m_certs.string())});
    if (!m_process.waitForStarted(10000) || !m_process.waitForReadyRead(10000)) {
        ADD_FAILURE() << "the artifact server did not start";
        return;
    }
    const QByteArray line = m_process.readLine().trimmed();
    m_url = "https://127.0.0.1:" + line.mid(5).toStdString();
}

ArtifactServer::~ArtifactServer()
{
    // End of input is the server's signal to exit; the kill is for one that has not gone after
    // five seconds.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

std::vector<std::string> ProgramRun::lines() const
{
    std::vector<std::string> result;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

std::vector<std::string> ProgramRun::jsonLines() const
{
    std::vector<std::string> result;
    for (const std::string &line : lines()) {
        // Searching backwards from position 0 can match only at the start of the line, which makes
        // this a prefix test.
        if (line.rfind("{\"timestamp\":", 0) == 0)
            result.push_back(line);
    }
    return result;
}

} // namespace qzrecover
