/*
 * Checks the verdicts of validateZipArchive() on small archives, and the path arithmetic in the
 * same header. check() writes the members, opens the archive and turns the outcome into a string,
 * so one table compares success and error texts alike. Windows path rules are tested on every
 * platform, which is why drives, backslashes and network roots have cases of their own.
 */
#include "archive/zipcheck.h"

#include "zip-test-support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using ziptest::kFile;
using ziptest::kFolder;
using ziptest::kLink;
using ziptest::Member;
using ziptest::writeZip;

std::string check(const QTemporaryDir &dir, std::initializer_list<Member> members)
{
    const QString file = dir.filePath("check.zip");
    QFile::remove(file);
    // These texts match no verdict in the table, so a failed setup shows up as a mismatch.
    if (!writeZip(file, members))
        return "<could not write>";
    archive::ZipArchive zip(file);
    if (!zip.open(QIODevice::ReadOnly))
        return "<could not open>";
    auto result = archive::validateZipArchive(zip);
    return result ? std::string("ok") : result.unwrap_error_as();
}

TEST(ZipCheck, TreesAndTheirVerdicts)
{
    struct Case
    {
        const char *name;
        std::initializer_list<Member> members;
        std::string verdict;
    };
    // The depth decides for folders: "a/../" goes down one and up one and ends at the top, which
    // is fine, while "a/../../" goes one above it. A file named ".." is refused even one level
    // down. Messages name the last component of a link, "l" for "d/e/l", and double the
    // backslashes of a name, which the literals here double again.
    const Case cases[] = {
        {"an empty root", {{"d/", {}, kFolder}}, "ok"},
        {"a bundle", {{"id.metadata", "{}"}, {"id/p.qz", "x"}, {"id/p/a.png", "p"}}, "ok"},
        {"'..' under the root", {{"../", {}, kFolder}}, "Parent directory reference found: \"..\""},
        {"'..' one level down lands on the top", {{"a/../", {}, kFolder}}, "ok"},
        {"'..' two levels down climbs out",
         {{"a/../../", {}, kFolder}},
         "Parent directory reference found: \"..\""},
        {"a folder named '.'", {{"./", {}, kFolder}}, "ok"},
        // The tree holds the path's ".." as folders: the second one is what climbs out.
        {"a/../../x", {{"a/../../x", "x"}}, "Parent directory reference found: \"..\""},
        {"a/../x", {{"a/../x", "x"}}, "ok"},
        {"a/..", {{"a/..", "x"}}, "Parent directory reference found: \"..\""},
        {"backslashes climb too",
         {{"..\\x", "x"}},
         "Parent directory reference found: \"..\\\\x\""},
        {"a drive is absolute", {{"C:/x", "x"}}, "Absolute path found: \"C:/x\""},
        {"a drive without separator is not", {{"C:x", "x"}}, "ok"},
        {"a network root",
         {{"\\\\server\\share\\x", "x"}},
         "Absolute path found: \"\\\\\\\\server\\\\share\\\\x\""},
        {"a leading slash leaves the unpack folder here",
         {{"/etc/x", "x"}},
         "Absolute path found: \"/etc/x\""},
        {"a link to the inside",
         {{"a", "1"}, {"l", "a", kLink}},
         "Symlink found in zip for \"l\" (pointing to \"a\")"},
        {"a link deep down",
         {{"d/e/l", "/etc/passwd", kLink}},
         "Symlink found in zip for \"l\" (pointing to \"/etc/passwd\")"},
        {"a folder that is a link",
         {{"d/", "/tmp", kLink}},
         "Symlink found in zip for \"d\" (pointing to \"/tmp\")"},
        {"the first bad entry of a folder is reported",
         {{"ok", "1"}, {"l2", "b", kLink}, {"../x", "x"}},
         "Symlink found in zip for \"l2\" (pointing to \"b\")"},
    };
    QTemporaryDir dir;
    for (const Case &c : cases)
        EXPECT_EQ(check(dir, c.members), c.verdict) << c.name;
}

TEST(ZipCheck, AnArchiveNotOpenIsRefused)
{
    // The archive is never opened, so no such file has to exist.
    archive::ZipArchive zip(QStringLiteral("never-opened.zip"));
    EXPECT_EQ(archive::validateZipArchive(zip).unwrap_error_as(),
              "zip \"never-opened.zip\" is not open for reading");
}

TEST(ZipCheck, PathArithmetic)
{
    // Only the path is computed with; no folder of this name is created.
    const QDir top(QStringLiteral("zip-toplevel"));
    // "/" is the name the root of a tree carries, so it must leave the path as it is and not count
    // as an escape.
    EXPECT_EQ(archive::childDirectoryPath(top, "/").path(), "zip-toplevel");
    EXPECT_EQ(archive::childDirectoryPath(top, "a").path(), "zip-toplevel/a");
    EXPECT_EQ(archive::childDirectoryPath(QDir("zip-toplevel/a"), "..").path(), "zip-toplevel");
    EXPECT_FALSE(archive::escapesDirectory(top, "/"));
    EXPECT_TRUE(archive::escapesDirectory(top, ".."));
    EXPECT_FALSE(archive::escapesDirectory(top, "."));

    struct Case
    {
        const char *path;
        const char *rootName;
        bool rootDirectory;
        QStringList components;
        bool absolute;
    };
    // A ".." cancels the component before it, so "a/b/../c" gives a, c. With nothing to cancel it
    // is kept in a relative path, but dropped after a root: "/../x" gives x. An empty result
    // becomes ".". Absolute takes both a root name and a root directory, so "/../x" and "c:x",
    // with one each, are not.
    const Case cases[] = {
        {"a/b/../c", "", false, {"a", "c"}, false},
        {"a\\.\\b\\", "", false, {"a", "b"}, false},
        {"", "", false, {"."}, false},
        {"a/..", "", false, {"."}, false},
        {"../../x", "", false, {"..", "..", "x"}, false},
        {"/../x", "", true, {"x"}, false},
        {"C:\\x", "C:", true, {"x"}, true},
        {"c:x", "c:", false, {"x"}, false},
        {"//server/share", "\\\\server", true, {"share"}, true},
        {"\\\\?\\C:\\x", "\\\\?", true, {"C:", "x"}, true},
    };
    for (const Case &c : cases) {
        const auto normal = archive::detail::lexicallyNormalWindowsPath(QString::fromUtf8(c.path));
        EXPECT_EQ(normal.rootName, QString::fromUtf8(c.rootName)) << c.path;
        EXPECT_EQ(normal.rootDirectory, c.rootDirectory) << c.path;
        EXPECT_EQ(normal.components, c.components) << c.path;
        EXPECT_EQ(archive::detail::isAbsoluteWindowsPath(normal), c.absolute) << c.path;
    }
}

} // namespace
