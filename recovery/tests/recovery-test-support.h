#pragma once

// What the recovery program's tests share: a private folder, the scripted USB bus, the
// artifact server on 127.0.0.1 and runs of the tests' build of qz_recover.

#include "recovery/core/usb.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qzrecover {

// A fresh folder, removed with everything in it at the end.
class TestFolder
{
public:
    TestFolder();
    ~TestFolder();
    const std::filesystem::path &path() const { return m_path; }
    std::filesystem::path operator/(const std::string &name) const { return m_path / name; }
    void write(const std::string &relative, const std::string &content) const;

private:
    std::filesystem::path m_path;
};

std::string readText(const std::filesystem::path &path);

struct ScriptedDevice
{
    int bus = 1;
    int address = 1;
    std::vector<int> ports;
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
};
std::string usbListJson(const std::vector<ScriptedDevice> &devices);

// The bus this process and the programs it starts see (QZ_RECOVER_USB_LIST).
class ScriptedUsb
{
public:
    ScriptedUsb();
    ~ScriptedUsb();
    void set(const std::vector<ScriptedDevice> &devices) const;
    void setRaw(const std::string &json) const;
    std::filesystem::path file() const { return m_folder / "usb.json"; }

private:
    TestFolder m_folder;
};

// qz_artifact_server serving root; its authority's certificate is certFile().
class ArtifactServer
{
public:
    explicit ArtifactServer(const std::filesystem::path &root);
    ~ArtifactServer();
    std::string url() const { return m_url; }
    std::filesystem::path certFile() const { return m_certs / "cert.pem"; }

private:
    std::filesystem::path m_certs;
    QProcess m_process;
    std::string m_url;
};

struct ProgramRun
{
    int status = -1;
    std::string out;
    std::string err;
    std::vector<std::string> lines() const;
    // The JSON lines of the trace, in order.
    std::vector<std::string> jsonLines() const;
};

} // namespace qzrecover
