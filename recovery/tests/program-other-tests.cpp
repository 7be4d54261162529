// "check-version", "artifacts" and "cli-markdown" of the whole program.

#include "program-fixture.h"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace qzrecover {
namespace {

namespace fs = std::filesystem;

using OtherCommands = ProgramTest;

TEST_F(OtherCommands, CheckVersion)
{
    const ProgramRun same = run({"check-version"});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out,
              "Note that this tool uses semantic versioning, but opts out of the prerelease part, "
              "and uses conventional commit to define the next version\n"
              "This version: \t0.1.0-local \nLatest release: \t0.1.0\n"
              "\t\tthis version has changes compared to latest release\n");
    struct Row
    {
        std::string served;
        std::string error;
    };
    const std::vector<Row> rows = {
        {"v0.1.0\n",
         "Error: The artifact service's host/release-latest reads \"v0.1.0\", which is "
         "not a release number. Try again later.\n"},
        {"",
         "Error: The artifact service's host/release-latest reads \"\", which is not a "
         "release number. Try again later.\n"},
        {"<html>not found</html>",
         "Error: The artifact service's host/release-latest reads \"<html>not found</html>\", "
         "which is not a release number. Try again later.\n"},
        // Outside text stays on one line, escaped, and short.
        {"\x1b[2J" + std::string(100, 'x'),
         "Error: The artifact service's host/release-latest reads \"\\u{1b}[2J"
             + std::string(56, 'x') + "...\", which is not a release number. Try again later.\n"},
    };
    for (const Row &row : rows) {
        home.write("served/host/release-latest", row.served);
        const ProgramRun result = run({"check-version"});
        EXPECT_EQ(result.status, 1) << row.served;
        EXPECT_EQ(result.err, row.error);
        EXPECT_EQ(result.out, "");
    }
    fs::remove(home / "served/host/release-latest");
    const ProgramRun missing = run({"check-version"});
    EXPECT_EQ(missing.err,
              "Error: The artifact service answered HTTP status 404 for "
              "host/release-latest instead of sending it. Try again later.\n");
    // A service whose authority is not trusted is not read.
    home.write("served/host/release-latest", "0.1.0");
    const ProgramRun untrusted = run({"check-version"}, {{"SSL_CERT_FILE", "/dev/null"}});
    EXPECT_EQ(untrusted.status, 1);
    EXPECT_TRUE(untrusted.err.starts_with(
        "Error: Could not verify the artifact service for host/release-latest: "))
        << untrusted.err;
}

TEST_F(OtherCommands, ArtifactsListAndClear)
{
    const fs::path folder = artifactsDirectory();
    const ProgramRun empty = run({"artifacts"});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "Artifacts dir: " + folder.string() + "\nSUM: 0 bytes\n");
    // Made private to this user.
    struct stat info
    { };
    ASSERT_EQ(::lstat(folder.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    std::ofstream(folder / "big") << std::string(1536, 'x');
    std::ofstream(folder / "one") << "x";
    std::ofstream(folder / "two") << "y";
    fs::create_directory(folder / "uuu-scripts");
    fs::create_symlink("/nowhere", folder / "link");
    const ProgramRun listed = run({"artifacts"});
    EXPECT_EQ(listed.status, 0);
    const auto lines = listed.lines();
    ASSERT_EQ(lines.size(), 7u) << listed.out;
    EXPECT_EQ(lines[6], "SUM: " + std::string(lines[6].substr(5)));
    EXPECT_EQ(lines[lines.size() - 3], "F big 1.50 KiB");
    EXPECT_EQ(lines[lines.size() - 2], "D uuu-scripts 4.00 KiB");
    EXPECT_EQ(lines[1].substr(0, 2) + lines[2].substr(0, 2), "F F ");
    EXPECT_EQ(lines[3], "L link 8 bytes");

    const ProgramRun cleared = run({"artifacts", "--clear"});
    EXPECT_EQ(cleared.status, 0);
    EXPECT_EQ(cleared.out, "Artifacts dir: " + folder.string() + "\nRemoved 5 things.\n");
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(OtherCommands, AnArtifactsFolderOfSomeoneElseIsNotUsed)
{
    struct Row
    {
        const char *name;
        void (*plant)(const fs::path &own);
    };
    const std::vector<Row> rows = {
        {"owned by another user",
         [](const fs::path &own) {
             fs::create_directories(own);
             ASSERT_EQ(::chown(own.c_str(), 4321, 4321), 0);
             ::chmod(own.c_str(), 0700);
         }},
        {"open to others",
         [](const fs::path &own) {
             fs::create_directories(own);
             ::chmod(own.c_str(), 0777);
         }},
        {"a link to a folder elsewhere",
         [](const fs::path &own) {
             fs::create_directories(own.parent_path() / "elsewhere");
             ::chmod((own.parent_path() / "elsewhere").c_str(), 0700);
             fs::create_directory_symlink(own.parent_path() / "elsewhere", own);
         }},
        {"a file in its place", [](const fs::path &own) { std::ofstream(own.string()) << "x"; }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path own = artifactsDirectory().parent_path();
        fs::remove_all(own);
        fs::remove_all(home / "data");
        fs::remove_all(own.parent_path() / "elsewhere");
        row.plant(own);
        // The working directory's "data" folder stands in, under the same checks.
        const ProgramRun result = run({"artifacts"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "Artifacts dir: " + (home / "data").string() + "\nSUM: 0 bytes\n");
        ::chmod((home / "data").c_str(), 0755);
        const ProgramRun refused = run({"artifacts"});
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err,
                  "Error: No writable paths to store artifacts in: make "
                      + artifactsDirectory().string() + " or " + (home / "data").string()
                      + " a folder of your own that other users cannot open, then run the "
                        "command again.\n");
    }
}

TEST_F(OtherCommands, CliMarkdownIsHiddenButRuns)
{
    const ProgramRun result = run({"cli-markdown"});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.starts_with("# Command-Line Help for `recovery-cli`"));
    EXPECT_NE(result.out.find("Recover device by reflashing sw and recreating user partition"),
              std::string::npos);
    EXPECT_EQ(run({"--help"}).out.find("cli-markdown"), std::string::npos);
}

} // namespace
} // namespace qzrecover
