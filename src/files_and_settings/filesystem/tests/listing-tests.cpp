/*
 * Builds one small folder tree on disk and checks what directory listing returns for it under
 * different flags, predicates and root paths. The fixture makes the tree anew for each listing
 * test, and some tests add links before they list. Results are sorted before they are compared
 * with tables written in the same order, so the tests don't depend on the order in which the disk
 * gives names. The remaining tests need no files: they check the name predicates by themselves,
 * and the functions that clean a file name or cut it to length.
 */
#include "filesystem/file-system.h"

#include "testsupport/fixtures.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>

namespace {

// Takes its argument by value, so a const listing can be passed in and stays as it was; the copy
// is what gets sorted. Dots sort before letters, so ".git" and ".x" come ahead of "b.txt" in the
// expected lists.
std::vector<QString> sorted(std::vector<QString> texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}

// The tree holds a hidden file and a hidden folder at the top, a hidden file one level down, and a
// visible file at each of three depths. Adding an entry here changes the expected lists of nearly
// all the tests below.
class ListRecursiveTest : public testing::Test
{
protected:
    void SetUp() override
    {
        dir.writeFile("b.txt", "x");
        dir.writeFile("c.md", "x");
        dir.writeFile(".x", "x");
        dir.writeFile(".git/config", "x");
        dir.writeFile("sub/.x", "x");
        dir.writeFile("sub/a.txt", "x");
        dir.writeFile("sub/deeper/d.txt", "x");
        // The target is never created, so this link is neither a file nor a folder and has to stay
        // out of listings that ask for those.
        std::filesystem::create_symlink("nowhere",
                                        QFileInfo(dir.filePath("dangling")).filesystemFilePath());
    }

    FileSystem fs;
    qztest::TempDir dir;
};

TEST_F(ListRecursiveTest, KindsFromOneRead)
{
    // A relative link target is resolved from the folder that holds the link, so the bare name is
    // enough and doesn't depend on the current directory.
    std::filesystem::create_symlink("b.txt",
                                    QFileInfo(dir.filePath("to-file")).filesystemFilePath());
    std::filesystem::create_symlink("sub",
                                    QFileInfo(dir.filePath("to-folder")).filesystemFilePath());
    auto listing = fs.listWithKinds(dir.path());
    ASSERT_TRUE(listing);
    std::vector<FileSystem::ListedName> names = listing.unwrap_as();
    // The rows are compared index by index, so the names must be in the same order as the table.
    std::sort(names.begin(), names.end(),
              [](const auto &a, const auto &b) { return a.name < b.name; });
    struct Row
    {
        const char *name;
        bool file;
        bool directory;
        bool link;
    };
    // Hidden names are left out; links count as what they point to.
    const std::vector<Row> expected = {
        {"b.txt", true, false, false},    {"c.md", true, false, false},
        {"dangling", false, false, true}, {"sub", false, true, false},
        {"to-file", true, false, true},   {"to-folder", false, true, true},
    };
    // Has to stop the test when it fails: the loop indexes names by the table's length and would
    // run past the end of a shorter result.
    ASSERT_EQ(names.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const Row &row = expected[i];
        EXPECT_EQ(names[i].name, QString::fromUtf8(row.name));
        EXPECT_EQ(names[i].file, row.file) << row.name;
        EXPECT_EQ(names[i].directory, row.directory) << row.name;
        EXPECT_EQ(names[i].link, row.link) << row.name;
    }
    EXPECT_EQ(fs.listWithKinds(dir.filePath("missing")).unwrap_error_as().type,
              pefs::Error::NotFound);
    // Asked for, they come as well.
    auto withHidden = fs.listWithKinds(dir.path(), FileSystem::Hidden);
    ASSERT_TRUE(withHidden);
    std::vector<QString> hidden;
    for (const FileSystem::ListedName &name : withHidden.unwrap_as()) {
        // The added slash puts name and kind into one text, so the comparison also proves that
        // .git was reported as a folder and .x was not.
        if (name.name.startsWith(u'.'))
            hidden.push_back(name.directory ? name.name + u'/' : name.name);
    }
    EXPECT_EQ(sorted(hidden), (std::vector<QString> {".git/", ".x"}));
}

TEST_F(ListRecursiveTest, Filters)
{
    struct Row
    {
        const char *name;
        int flags;
        FileSystem::Predicate predicate;
        std::vector<QString> expected;
    };
    using F = FileSystem;
    // Without Hidden, a dot name is dropped at the top of the listed folder but not below it:
    // "sub/.x" appears while ".x" and ".git/config" don't. An empty predicate lets all names
    // through. The last row asks for no kind at all, which gives an empty list and not an error.
    const std::vector<Row> rows = {
        {"flat files", F::Files, {}, {"b.txt", "c.md"}},
        {"flat folders", F::Dirs, {}, {"sub"}},
        {"flat with hidden",
         F::Files | F::Dirs | F::Hidden,
         {},
         {".git", ".x", "b.txt", "c.md", "sub"}},
        {"recursive files",
         F::Files | F::Recursive,
         {},
         {"b.txt", "c.md", "sub/.x", "sub/a.txt", "sub/deeper/d.txt"}},
        {"recursive folders", F::Dirs | F::Recursive, {}, {"sub", "sub/deeper"}},
        {"recursive with hidden",
         F::Files | F::Recursive | F::Hidden,
         {},
         {".git/config", ".x", "b.txt", "c.md", "sub/.x", "sub/a.txt", "sub/deeper/d.txt"}},
        {"recursive with predicate",
         F::Files | F::Recursive,
         F::hasExtension(u".txt"),
         {"b.txt", "sub/a.txt", "sub/deeper/d.txt"}},
        {"predicate sees relative paths",
         F::Files | F::Recursive,
         F::startsWith(u"sub/deeper/"),
         {"sub/deeper/d.txt"}},
        {"neither files nor folders", F::Hidden | F::Recursive, {}, {}},
    };
    for (const Row &row : rows) {
        const auto listed = fs.listRecursive(dir.path(), row.predicate, row.flags);
        ASSERT_TRUE(listed.has_value()) << row.name;
        EXPECT_EQ(sorted(listed.unwrap_as()), row.expected) << row.name;
    }
}

// The recursive folder list has "to-dir" but no "to-dir/deeper", although the link leads to sub,
// which has such a folder. Not descending through links also keeps a link to a parent folder from
// sending the walk round in circles.
TEST_F(ListRecursiveTest, LinksCountAsWhatTheyPointToAndAreNotEntered)
{
    std::filesystem::create_symlink("b.txt",
                                    QFileInfo(dir.filePath("to-file")).filesystemFilePath());
    std::filesystem::create_directory_symlink(
        "sub", QFileInfo(dir.filePath("to-dir")).filesystemFilePath());
    const auto files = fs.listRecursive(dir.path(), {}, FileSystem::Files);
    const auto folders = fs.listRecursive(dir.path(), {}, FileSystem::Dirs | FileSystem::Recursive);
    ASSERT_TRUE(files.has_value());
    ASSERT_TRUE(folders.has_value());
    EXPECT_EQ(sorted(files.unwrap_as()), (std::vector<QString> {"b.txt", "c.md", "to-file"}));
    EXPECT_EQ(sorted(folders.unwrap_as()), (std::vector<QString> {"sub", "sub/deeper", "to-dir"}));
    // Asked for as such, every link is one, dangling or not, and nothing else is.
    const auto links = fs.listRecursive(dir.path(), {}, FileSystem::Links | FileSystem::Recursive);
    ASSERT_TRUE(links.has_value());
    EXPECT_EQ(sorted(links.unwrap_as()), (std::vector<QString> {"dangling", "to-dir", "to-file"}));
}

TEST_F(ListRecursiveTest, AbsolutePaths)
{
    const auto flat
        = fs.listRecursive(dir.path(), {}, FileSystem::Files | FileSystem::AbsolutePaths);
    ASSERT_TRUE(flat.has_value());
    EXPECT_EQ(sorted(flat.unwrap_as()),
              (std::vector<QString> {dir.filePath("b.txt"), dir.filePath("c.md")}));
    // The root ends in a slash here, and the result must still have a single slash between root
    // and name.
    const auto deep
        = fs.listRecursive(dir.path() + "/", FileSystem::endsWith(u"d.txt"),
                           FileSystem::Files | FileSystem::Recursive | FileSystem::AbsolutePaths);
    ASSERT_TRUE(deep.has_value());
    EXPECT_EQ(deep.unwrap_as(), std::vector<QString> {dir.filePath("sub/deeper/d.txt")});
}

TEST_F(ListRecursiveTest, RelativeFolderGivesRelativeNames)
{
    // The current directory belongs to the whole process. It is put back before the assertions,
    // because a failing ASSERT returns at once and would leave later tests running in a deleted
    // folder.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const auto listed = fs.listRecursive("sub", {}, FileSystem::Files | FileSystem::Recursive);
    QDir::setCurrent(previous);
    ASSERT_TRUE(listed.has_value());
    // Names are relative to the listed folder, not to the current directory. The file ".x" in sub
    // is left out this time, since it now sits at the top of the listing.
    EXPECT_EQ(sorted(listed.unwrap_as()), (std::vector<QString> {"a.txt", "deeper/d.txt"}));
}

TEST_F(ListRecursiveTest, Errors)
{
    const auto missing = fs.listRecursive("does/not/exist", {}, FileSystem::Files);
    ASSERT_FALSE(missing.has_value());
    const pefs::Error &notFound = missing.unwrap_error_as();
    EXPECT_EQ(notFound.type, pefs::Error::NotFound);
    // The error carries the absolute path even though a relative one was passed, while the message
    // repeats the path as the caller gave it.
    EXPECT_EQ(notFound.path, QFileInfo("does/not/exist").filesystemAbsoluteFilePath());
    EXPECT_EQ(notFound.message, "Directory 'does/not/exist' does not exist");
    ASSERT_TRUE(notFound.errorCode.has_value());
    // The code is present but tests false, so a missing folder has to be recognised by the error's
    // type and not by its code.
    EXPECT_FALSE(*notFound.errorCode);

    // The cast gives both elements the same type, which a braced list in a range-for needs. Flat
    // and recursive listing must refuse a plain file in the same way.
    for (const int flags : {int(FileSystem::Files), FileSystem::Files | FileSystem::Recursive}) {
        const auto file = fs.listRecursive(dir.filePath("b.txt"), {}, flags);
        ASSERT_FALSE(file.has_value()) << flags;
        const pefs::Error &error = file.unwrap_error_as();
        EXPECT_EQ(error.type, pefs::Error::Generic) << flags;
        EXPECT_TRUE(error.path.empty()) << flags;
        EXPECT_NE(error.message.find("Not a directory"), std::string::npos) << error.message;
    }
}

TEST(Predicates, Accept)
{
    static constexpr std::array<QStringView, 2> kExtensions = {u".pdf", u".epub"};
    struct Row
    {
        const char *name;
        FileSystem::Predicate predicate;
        std::vector<QString> accepted;
        std::vector<QString> refused;
    };
    // All comparisons are case-sensitive and cover the whole name. In "*.t?t" the star may match
    // nothing, so ".tst" passes, but it doesn't cross a slash, so "d/a.txt" fails. An extension is
    // compared with its dot: ".rm" alone passes and "prm" doesn't.
    const std::vector<Row> rows = {
        {"exactly", FileSystem::exactly(u"a.txt"), {"a.txt"}, {"a.txtx", "A.txt", "a.tx"}},
        {"startsWith", FileSystem::startsWith(u"pre"), {"pre", "prefix"}, {"Pre", "apre"}},
        {"endsWith", FileSystem::endsWith(u".lock"), {"x.lock"}, {"x.LOCK", "x.lockx"}},
        {"hasExtension", FileSystem::hasExtension(u".rm"), {"p.rm", ".rm"}, {"p.RM", "prm"}},
        {"matchesGlob",
         FileSystem::matchesGlob("*.t?t"),
         {"a.txt", ".tst"},
         {"a.TXT", "d/a.txt", "a.txt.bak"}},
        {"matchesGlobs",
         FileSystem::matchesGlobs({"*.json", "page-[0-9]"}),
         {"a.json", "page-3"},
         {"page-x", "a.jsonl"}},
        {"hasAnyFileExtension",
         FileSystem::hasAnyFileExtension(kExtensions),
         {"b.pdf", "c.epub"},
         {"b.PDF", "pdf"}},
    };
    for (const Row &row : rows) {
        for (const QString &text : row.accepted)
            EXPECT_TRUE(row.predicate(text)) << row.name << ": " << text.toStdString();
        for (const QString &text : row.refused)
            EXPECT_FALSE(row.predicate(text)) << row.name << ": " << text.toStdString();
    }
}

// An empty prefix or suffix would accept every name and an empty list of globs none, so such
// arguments end the process when the predicate is built, before it is ever applied. The function's
// name in each pattern shows which check fired.
TEST(PredicatesDeathTest, RefuseWhatCanNeverMatchSensibly)
{
    EXPECT_DEATH(FileSystem::hasExtension(u"txt"), "Expected to be true \\(hasExtension ");
    EXPECT_DEATH(FileSystem::hasExtension(u""), "Expected to be true \\(hasExtension ");
    EXPECT_DEATH(FileSystem::startsWith(u""), "Expected to be true \\(startsWith ");
    EXPECT_DEATH(FileSystem::endsWith(u""), "Expected to be true \\(endsWith ");
    EXPECT_DEATH(FileSystem::matchesGlobs({}), "Expected to be true \\(matchesGlobs ");
}

// Each of the ten characters becomes one underscore, so the length stays the same. The dot is
// among them, which turns "report.pdf" into "report_pdf": an extension that should survive has to
// be added after this call.
TEST(SanitizeFileName, ReplacesTheTenCharacters)
{
    const std::vector<std::pair<QString, QString>> rows = {
        {"a/b:c.d", "a_b_c_d"},
        {".\\/:*?\"<>|", "__________"},
        {"report.pdf", "report_pdf"},
        {"plain name - (1)", "plain name - (1)"},
        {"", ""},
    };
    for (const auto &[name, expected] : rows)
        EXPECT_EQ(FileSystem::sanitizeFileName(name), expected) << name.toStdString();
}

// The limit is 255 bytes of UTF-8, not 255 characters, and the suffix is kept whole while the stem
// gives way.
TEST(FitFileName, ShortensTheStemAtACharacterUntilTheNameFits)
{
    // One visible character, but two UTF-16 units and four bytes in UTF-8.
    const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80");
    // A plain letter followed by a combining accent: two code points and three bytes that must
    // stay together.
    const QString accented = QStringLiteral("e\u0301");
    struct Row
    {
        const char *label;
        QString stem;
        QString suffix;
        QString expected;
    };
    // With ".pdf" the stem has 251 bytes left. Two-byte letters fit 125 times (250 bytes). The
    // accented letter fits 83 times (249 bytes); a bare "e" would still fit, but would be cut from
    // its accent. With the eight bytes of " (1).pdf", 247 remain, enough for 61 four-byte
    // characters. A suffix that is too long by itself comes back uncut, without any stem.
    const std::vector<Row> rows = {
        {"short", "notes", ".pdf", "notes.pdf"},
        {"255 bytes exactly", QString(251, u'a'), ".pdf", QString(251, u'a') + ".pdf"},
        {"ascii", QString(300, u'a'), ".pdf", QString(251, u'a') + ".pdf"},
        {"two-byte letters", QString(300, u'\u00e9'), ".pdf", QString(125, u'\u00e9') + ".pdf"},
        {"surrogate pairs", grin.repeated(100), " (1).pdf", grin.repeated(61) + " (1).pdf"},
        {"letter and accent", accented.repeated(150), ".pdf", accented.repeated(83) + ".pdf"},
        {"no room at all", "notes", QString(300, u'x'), QString(300, u'x')},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        const QString fitted = FileSystem::fitFileName(row.stem, row.suffix);
        EXPECT_EQ(fitted, row.expected);
    }
}

} // namespace
