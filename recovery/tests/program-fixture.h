#pragma once

// The tests' build of qz_recover run as a person or the desktop program runs it: a private
// temporary folder, the scripted bus, the flashing program's stand-in, and the artifact
// server holding the host and device releases, the flashing program and every product's
// images.

#include "recovery-test-support.h"

#include <gtest/gtest.h>

#include <map>

namespace qzrecover {

inline constexpr const char *kDeviceRelease = "3.1.0.5";

// How a run sees its world beyond the arguments and the environment's additions.
struct RunSetting
{
    // Standard output and error are a terminal (a pseudo-terminal, whose lines end in
    // CR LF and which carries both), not pipes.
    bool terminal = false;
    // Variables taken out of the environment (the fixture's NO_COLOR among them).
    std::vector<std::string> unset = {};
};

class ProgramTest : public testing::Test
{
protected:
    void SetUp() override;

    // The object's local content, as served.
    static std::string imageContent(const std::string &product, const std::string &suffix);
    // Serves the device object of product and suffix with a fault (see the server).
    void fault(const std::string &product, const std::string &suffix, const std::string &how) const;
    std::string devicePath(const std::string &product, const std::string &suffix) const;

    ProgramRun run(const std::vector<std::string> &arguments,
                   const std::map<std::string, std::string> &environment = {},
                   const RunSetting &setting = {}) const;

    // The flashing program's runs so far, each as its argument list.
    std::vector<std::vector<std::string>> uuuCalls() const;
    // After the restart command the bus shows these devices.
    void afterReset(const std::vector<ScriptedDevice> &devices) const;
    void uuuExitCodes(const std::string &codes) const;

    std::filesystem::path artifactsDirectory() const;

    TestFolder home;
    ScriptedUsb bus;
    std::unique_ptr<ArtifactServer> server;
};

} // namespace qzrecover
