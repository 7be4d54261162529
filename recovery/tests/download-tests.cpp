// The artifact service client against the test server, and the progress reporter's lines:
// only a whole 200 answer of its announced length becomes the local file, and only a
// complete download claims its size.

#include "recovery/core/artifacts.h"
#include "recovery/core/progress.h"
#include "recovery/core/public_access.h"

#include "recovery-test-support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace qzrecover {
namespace {

namespace fs = std::filesystem;

class Download : public testing::Test
{
protected:
    void SetUp() override
    {
        setenv("TMPDIR", (home / "tmp").c_str(), 1);
        fs::create_directories(home / "tmp");
        home.write("served/a/b", "first");
        home.write("served/c/b", "second");
        home.write("served/empty", "");
        home.write("served/chunked", "some bytes");
        home.write("served/chunked.fault", "chunked\n");
        home.write("served/text", "\xEF\xBB\xBF 1.2.3\r\n");
        server = std::make_unique<ArtifactServer>(home / "served");
        setenv("SSL_CERT_FILE", server->certFile().c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("TMPDIR");
        unsetenv("SSL_CERT_FILE");
    }
    Outcome<fs::path, DownloadError> fetch(const std::string &path)
    {
        testing::internal::CaptureStdout();
        auto result = fetchPublicObject(path, "0.1.0-test", "Linux x86_64", server->url());
        printed = testing::internal::GetCapturedStdout();
        return result;
    }
    std::vector<std::string> localFiles() const
    {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(artifactsDirectory().value()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TestFolder home;
    std::unique_ptr<ArtifactServer> server;
    std::string printed;
};

TEST_F(Download, FilesLandByTheirLastComponent)
{
    auto first = fetch("a/b");
    ASSERT_TRUE(first) << first.error().diagnostic();
    EXPECT_EQ(first.value(), artifactsDirectory().value() / "b");
    EXPECT_EQ(readText(first.value()), "first");
    EXPECT_NE(printed.find("Downloaded: 5 bytes to " + first.value().string() + " in "),
              std::string::npos);
    // The same name from another folder replaces it, and a second fetch fetches again.
    ASSERT_TRUE(fetch("c/b"));
    EXPECT_EQ(readText(first.value()), "second");
    ASSERT_TRUE(fetch("c/b"));
    EXPECT_NE(printed.find("Downloaded: 6 bytes to "), std::string::npos);
    EXPECT_EQ(localFiles(), std::vector<std::string> {"b"});
    // An announced empty object is an empty file, with only the closing line.
    auto empty = fetch("empty");
    ASSERT_TRUE(empty);
    EXPECT_EQ(fs::file_size(empty.value()), 0u);
    EXPECT_EQ(printed.find("\rDownloaded "), std::string::npos);
    EXPECT_NE(printed.find("Downloaded: 0 bytes to "), std::string::npos);
}

// A run cut short by a signal leaves its partial file; the next whole download of the same
// artifact takes it away, and only it.
TEST_F(Download, AWholeDownloadRemovesWhatACutOneLeft)
{
    const fs::path folder = artifactsDirectory().value();
    fs::create_directories(folder);
    for (const char *name :
         {".b.part-Ab12Cd", ".b.part-Zz99Yy", ".e.part-Ab12Cd", ".b.part-toolong1"})
        std::ofstream(folder / name) << "cut";
    fs::create_symlink(home.path() / "tmp", folder / ".b.part-Link00");
    ASSERT_TRUE(fetch("a/b"));
    EXPECT_EQ(
        localFiles(),
        (std::vector<std::string> {".b.part-Link00", ".b.part-toolong1", ".e.part-Ab12Cd", "b"}));
}

TEST_F(Download, RefusedAnswers)
{
    struct Row
    {
        const char *path;
        const char *diagnostic;
    };
    const std::vector<Row> rows = {
        {"", "Other"},
        {"a/..", "Other"},
        {"chunked", "Other"},
        {"missing", "Message(\"HTTP status 404\")"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        auto result = fetch(row.path);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().diagnostic(), row.diagnostic);
        // No file, partial or whole, and no progress shown.
        EXPECT_TRUE(localFiles().empty());
        EXPECT_EQ(printed, "");
    }
    const auto refused
        = fetchPublicObject("a/b", "0.1.0-test", "Linux x86_64", "http://127.0.0.1:1");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, DownloadError::Kind::Message);
}

TEST_F(Download, TextObjects)
{
    auto text = fetchText("text", server->url(), "0.1.0-test", "Linux x86_64");
    ASSERT_TRUE(text);
    EXPECT_EQ(text.value(), "1.2.3");
    auto missing = fetchText("missing", server->url(), "0.1.0-test", "Linux x86_64");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().diagnostic(), "Message(\"HTTP status 404\")");
}

TEST(ProgressReporter, ClosingLineOnlyAfterACompleteDownload)
{
    struct Row
    {
        const char *name;
        bool complete;
        std::vector<std::uint64_t> counts;
        bool closing;
    };
    const std::vector<Row> rows = {
        {"complete", true, {1024, 2048}, true},
        {"empty", true, {}, true},
        {"failed", false, {1024}, false},
        {"failed at once", false, {}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        testing::internal::CaptureStdout();
        {
            auto reporter = startProgressReporter("/d/file", 2048);
            for (const std::uint64_t count : row.counts)
                reporter->feed().set(count);
            if (row.complete) {
                reporter->feed().finish();
                reporter->join();
            }
        }
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("Downloaded: 2.00 KiB to /d/file in ") != std::string::npos, row.closing)
            << out;
        if (!row.counts.empty()) {
            // The latest count wins: the first line shows one of them.
            EXPECT_NE(out.find(std::string(119, ' ') + "\r\rDownloaded "), std::string::npos);
            EXPECT_NE(out.find(" / 2.00 KiB ["), std::string::npos);
        }
        // Not a terminal: no erase-line sequence.
        EXPECT_EQ(out.find('\x1b'), std::string::npos);
    }
}

} // namespace
} // namespace qzrecover
