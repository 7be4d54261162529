/*
 * Tests writing, reading, refusing and unpacking archives, using real files in temporary folders.
 * The usual path is to write members with writeZip(), open the result in a fresh ZipArchive and
 * check the tree, the bytes or the refusal. Archives the writer would not produce, with untrue
 * sizes or clashing names, are made by patching the headers of a finished one. The unpacking tests
 * also look at the disk afterwards, since a refusal must not leave files behind.
 */
#include "archive/zip.h"

#include "zip-test-support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using ziptest::kFile;
using ziptest::kFolder;
using ziptest::kLink;
using ziptest::writeZip;

QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    // A file that can't be opened gives the same empty array as an empty file, so a comparison
    // with expected bytes fails instead of the helper.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Rewrites the inflated size of the only member in both its local and central header, so
// the archive lies about how much it holds.
void patchDeclaredSize(QByteArray &zip, quint32 size)
{
    auto put32 = [&zip](qsizetype at, quint32 value) {
        // Zip headers store numbers with the low byte first: 16 becomes the bytes 10 00 00 00 in
        // hex.
        for (int i = 0; i < 4; ++i)
            zip[at + i] = char((value >> (8 * i)) & 0xff);
    };
    // Takes the first header of either kind, which is enough because the archive has a single
    // member.
    const qsizetype local = zip.indexOf(QByteArray("PK\x03\x04", 4));
    const qsizetype central = zip.indexOf(QByteArray("PK\x01\x02", 4));
    // ASSERT macros need a function returning void, and they leave this helper alone, not the test
    // that called it.
    ASSERT_GE(local, 0);
    ASSERT_GE(central, 0);
    // The inflated size sits 22 bytes into a local header and 24 bytes into a central one.
    put32(local + 22, size);
    put32(central + 24, size);
}

quint32 get16(const QByteArray &bytes, qsizetype at)
{
    // The cast to quint8 comes first because char may be signed: a byte of 0x80 would otherwise
    // widen to 0xffffff80 and spoil the result.
    return quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8;
}

// Gives the members, in order, new names of the lengths they have, in both their headers.
void renameMembers(QByteArray &zip, const QStringList &names)
{
    const QByteArray localMagic("PK\x03\x04", 4);
    const QByteArray centralMagic("PK\x01\x02", 4);
    qsizetype local = 0;
    qsizetype central = 0;
    for (const QString &name : names) {
        const QByteArray utf8 = name.toUtf8();
        local = zip.indexOf(localMagic, local);
        central = zip.indexOf(centralMagic, central);
        ASSERT_GE(local, 0);
        ASSERT_GE(central, 0);
        // The stored name length, at 26 in the local header and 28 in the central one, must equal
        // the new length. A longer or shorter name would shift the bytes behind it and break the
        // offsets the archive records.
        ASSERT_EQ(get16(zip, local + 26), quint32(utf8.size()));
        ASSERT_EQ(get16(zip, central + 28), quint32(utf8.size()));
        // The name follows the fixed part of the header, which is 30 bytes in a local header and
        // 46 in a central one.
        zip.replace(local + 30, utf8.size(), utf8);
        zip.replace(central + 46, utf8.size(), utf8);
        // Steps past this signature, or the next search would find the same header again.
        local += 4;
        central += 4;
    }
}

// Gives a test its own temporary folder, removed with the fixture, so tests may reuse names such
// as "bundle.zip". path() only composes a name there and creates nothing.
class ZipArchiveTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(ZipArchiveTest, WritesAndReadsATreeInTheOrderOfTheArchive)
{
    const QString file = path("doc.qzdoc");
    ASSERT_TRUE(writeZip(file,
                         {{"id.metadata", "{\"a\":1}"},
                          {"id/p1.qz", QByteArray(100'000, 'x')},
                          {"id/p1/a.jpeg", "jpeg"},
                          {"id.content", "{}"},
                          {"empty/", {}, kFolder}}));

    archive::ZipArchive zip(file);
    ASSERT_TRUE(zip.open(QIODevice::ReadOnly)) << zip.errorString().toStdString();
    const archive::Directory *root = zip.directory();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name(), "/");
    // No member is called "id"; the folder arises from "id/p1.qz" and takes the place of that
    // first mention, ahead of "id.content".
    EXPECT_EQ(root->entries(), QStringList({"id.metadata", "id", "id.content", "empty"}));
    const archive::FileEntry *page = root->file("id/p1.qz");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->path(), "id/p1.qz");
    EXPECT_EQ(page->name(), "p1.qz");
    EXPECT_EQ(page->size(), 100'000);
    // The member was written with mode 0100644; the file type bits are not part of what
    // permissions() returns.
    EXPECT_EQ(page->permissions(), 0644u);
    EXPECT_EQ(page->data(1 << 20).unwrap_as(), QByteArray(100'000, 'x'));
    // The member has 100,000 bytes, one more than this call allows.
    EXPECT_FALSE(page->data(99'999)) << "a member larger than the caller allows is refused";
    EXPECT_TRUE(root->entry("empty")->isDirectory());
    EXPECT_EQ(root->entry("id")->asDirectory()->entries(), QStringList({"p1.qz", "p1"}));
    // "id" exists but is a folder, so file() gives null where entry() would find it.
    EXPECT_EQ(root->file("id"), nullptr);
    EXPECT_EQ(root->entry("nothing/here"), nullptr);

    auto device = root->file("id.metadata")->createDevice();
    ASSERT_TRUE(device);
    EXPECT_EQ(device->readAll(), "{\"a\":1}");
}

TEST_F(ZipArchiveTest, ReadsOverADevice)
{
    const QString file = path("book.epub");
    ASSERT_TRUE(writeZip(file, {{"mimetype", "application/epub+zip"}, {"OPS/a.html", "<p/>"}}));
    auto buffer = std::make_shared<QBuffer>();
    buffer->setData(readFileBytes(file));
    ASSERT_TRUE(buffer->open(QIODevice::ReadOnly));

    archive::ZipArchive zip(buffer);
    ASSERT_TRUE(zip.open(QIODevice::ReadOnly)) << zip.errorString().toStdString();
    EXPECT_EQ(zip.directory()->file("OPS/a.html")->data(100).unwrap_as(), "<p/>");

    // The caller opens the device, as done for the buffer above; an archive over a buffer that was
    // never opened does not open.
    archive::ZipArchive closedDevice(std::make_shared<QBuffer>());
    EXPECT_FALSE(closedDevice.open(QIODevice::ReadOnly));
}

TEST_F(ZipArchiveTest, RefusesWhatIsNotAnArchive)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // The last case begins with a genuine local header signature but stops after 8 bytes, so a
    // check of the first bytes alone would let it through.
    const Case cases[] = {
        {"empty file", {}},
        {"text", "not a zip at all"},
        {"truncated", QByteArray("PK\x03\x04\x14\x00\x00\x00", 8)},
    };
    for (const Case &c : cases) {
        const QString file = path("bad.zip");
        QFile out(file);
        // The cases share one file name, and Truncate clears what the previous case wrote.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.bytes);
        out.close();
        archive::ZipArchive zip(file);
        EXPECT_FALSE(zip.open(QIODevice::ReadOnly)) << c.name;
        // A failed open must leave the object closed, without a tree and with an error to show.
        EXPECT_FALSE(zip.isOpen()) << c.name;
        EXPECT_EQ(zip.directory(), nullptr) << c.name;
        EXPECT_FALSE(zip.errorString().isEmpty()) << c.name;
    }
    archive::ZipArchive missing(path("missing.zip"));
    EXPECT_FALSE(missing.open(QIODevice::ReadOnly));
}

TEST_F(ZipArchiveTest, RefusesArchivesBeyondTheLimits)
{
    const QString file = path("big.zip");
    ASSERT_TRUE(writeZip(file,
                         {{"a", QByteArray(1000, 'a')},
                          {"b", QByteArray(1000, 'b')},
                          {"c", QByteArray(1000, 'c')}}));
    struct Case
    {
        const char *name;
        archive::Limits limits;
        bool opens;
    };
    // The three runs of one letter pack well: this many inflated bytes per archive byte.
    const qint64 ratio = 3000 / QFileInfo(file).size();
    // The division rounds down, and the result must be above 1 so that ratio - 1 in the table is
    // still a positive limit.
    ASSERT_GT(ratio, 1);
    // The table goes one step past a limit at a time: 3 members of 1000 bytes make 3000, so a
    // total of 2999 or a member size of 999 refuses. The last number is the size up to which the
    // ratio is ignored: at 2999 the 3000 bytes are judged by their ratio, at 3000 they are not,
    // and even a ratio of 1 opens.
    const Case cases[] = {
        {"within", {3, 3000, 1000}, true},
        {"one member too many", {2, 3000, 1000}, false},
        {"one byte too many in all", {3, 2999, 1000}, false},
        {"one member one byte too large", {3, 3000, 999}, false},
        {"packed as well as allowed", {3, 3000, 1000, ratio, 2999}, true},
        {"packed better than allowed", {3, 3000, 1000, ratio - 1, 2999}, false},
        {"small enough for any ratio", {3, 3000, 1000, 1, 3000}, true},
    };
    for (const Case &c : cases) {
        archive::ZipArchive zip(file, c.limits);
        EXPECT_EQ(zip.open(QIODevice::ReadOnly), c.opens) << c.name;
        // A refused archive reports 0, not the total that led to the refusal.
        EXPECT_EQ(zip.inflatedSize(), c.opens ? 3000 : 0) << c.name;
    }
}

// Under the default limits, which cap neither of its members nor their total: a few
// hundred kilobytes that would fill the unpack folder with a hundred megabytes of zeros.
TEST_F(ZipArchiveTest, ABombIsRefusedBeforeAnythingInflates)
{
    const QString file = path("bomb.zip");
    // 48 MiB of zeros, written twice, make 96 MiB. With the archive below 1 MiB, as asserted next,
    // a byte of it stands for more than 96 inflated ones.
    const QByteArray zeros(48 << 20, '\0');
    ASSERT_TRUE(writeZip(file, {{"a.qz", zeros}, {"b.qz", zeros}}));
    ASSERT_LT(QFileInfo(file).size(), 1 << 20);
    archive::ZipArchive zip(file);
    EXPECT_FALSE(zip.open(QIODevice::ReadOnly));
    // Checks the reason as well, so that an archive failing to open for some other cause would not
    // pass the test.
    EXPECT_TRUE(zip.errorString().startsWith("the archive inflates to "))
        << zip.errorString().toStdString();
    EXPECT_EQ(zip.directory(), nullptr);
}

TEST_F(ZipArchiveTest, AMemberThatInflatesToMoreThanItDeclaresIsRefused)
{
    const QString file = path("liar.zip");
    ASSERT_TRUE(writeZip(file, {{"bomb", QByteArray(1 << 20, '\0')}}));
    QByteArray bytes = readFileBytes(file);
    // The member now declares 16 bytes while its packed data still inflates to 1 MiB.
    patchDeclaredSize(bytes, 16);
    {
        // The inner scope closes the file, which writes its buffered bytes to disk before the
        // archive is opened.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }
    archive::ZipArchive zip(file);
    // Opening succeeds because both headers tell the same lie; it comes to light when the member
    // is inflated.
    ASSERT_TRUE(zip.open(QIODevice::ReadOnly)) << zip.errorString().toStdString();
    const archive::FileEntry *bomb = zip.directory()->file("bomb");
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb->size(), 16);
    // The allowance of 1 GiB is far above the real size, so the refusal can't come from the
    // caller's limit.
    EXPECT_FALSE(bomb->data(1 << 30));

    QTemporaryDir target;
    EXPECT_FALSE(zip.directory()->copyTo(target.path()));
    EXPECT_FALSE(QFileInfo::exists(QDir(target.path()).filePath("bomb")))
        << "a partly written member is removed";
}

TEST_F(ZipArchiveTest, LinksAndOddTreesAreReadAsTheyAre)
{
    const QString file = path("odd.zip");
    ASSERT_TRUE(writeZip(
        file,
        {{"link", "/etc/passwd", kLink}, {"a/../x", "x"}, {"/abs", "abs"}, {"..\\win", "w"}}));
    archive::ZipArchive zip(file);
    ASSERT_TRUE(zip.open(QIODevice::ReadOnly)) << zip.errorString().toStdString();
    // Reading passes no judgement on names or links. Refusing them is left to copyTo(), which the
    // tests below cover.
    const archive::Directory *root = zip.directory();
    EXPECT_EQ(root->entry("link")->symLinkTarget(), "/etc/passwd");
    EXPECT_EQ(root->file("a/../x")->path(), "a/../x") << "the tree keeps '..' as a folder";
    // Lookup ignores the leading slash, while path() returns the name as the archive has it.
    EXPECT_EQ(root->file("abs")->path(), "/abs");
    // A backslash does not separate folders in the tree, so this is one file at the root with that
    // whole name.
    EXPECT_NE(root->file("..\\win"), nullptr);
}

TEST_F(ZipArchiveTest, InconsistentTreesAreRefused)
{
    // The writer refuses a name twice, so the archives are written with names of the same
    // length and renamed in place afterwards.
    struct Case
    {
        const char *name;
        std::initializer_list<ziptest::Member> written;
        QStringList names;
    };
    // Each new name is as long as the one it replaces, as renameMembers() demands: "b/c" becomes
    // "a/c", which puts a member below the file "a". The last case has the same clash in the other
    // order, with the folder "a" first.
    const Case cases[] = {
        {"a name twice", {{"a", "1"}, {"b", "2"}}, {"a", "a"}},
        {"a file with a member below it", {{"a", "1"}, {"b/c", "2"}}, {"a", "a/c"}},
        {"a folder that is also a file", {{"a/b", "1"}, {"c", "2"}}, {"a/b", "a"}},
    };
    for (const Case &c : cases) {
        const QString file = path("inconsistent.zip");
        QFile::remove(file);
        ASSERT_TRUE(writeZip(file, c.written)) << c.name;
        QByteArray bytes = readFileBytes(file);
        renameMembers(bytes, c.names);
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(bytes);
        }
        archive::ZipArchive zip(file);
        EXPECT_FALSE(zip.open(QIODevice::ReadOnly)) << c.name;
    }
}

TEST_F(ZipArchiveTest, UnpacksBelowTheTargetOnly)
{
    const QString file = path("bundle.zip");
    // "id/" comes after members that lie in it, so the folder already exists in the tree by then
    // and must be accepted, not taken for a duplicate.
    ASSERT_TRUE(writeZip(file,
                         {{"id.content", "{}"},
                          {"id/p1.qz", "page"},
                          {"id/p1/a.png", "png"},
                          {"id/", {}, kFolder}}));
    archive::ZipArchive zip(file);
    ASSERT_TRUE(zip.open(QIODevice::ReadOnly));
    QTemporaryDir target;
    ASSERT_TRUE(zip.directory()->copyTo(target.path()));
    const QDir out(target.path());
    EXPECT_EQ(readFileBytes(out.filePath("id.content")), "{}");
    EXPECT_EQ(readFileBytes(out.filePath("id/p1.qz")), "page");
    EXPECT_EQ(readFileBytes(out.filePath("id/p1/a.png")), "png");

    QTemporaryDir flat;
    // Without recursion the files at the top are copied, and subfolders are not even created
    // empty.
    ASSERT_TRUE(zip.directory()->copyTo(flat.path(), false));
    EXPECT_TRUE(QFileInfo::exists(QDir(flat.path()).filePath("id.content")));
    EXPECT_FALSE(QFileInfo::exists(QDir(flat.path()).filePath("id")));

    // "id.content" is already there from the first copy, and NewOnly refuses to open it.
    EXPECT_FALSE(zip.directory()->copyTo(target.path())) << "nothing already there is replaced";
    EXPECT_FALSE(zip.directory()->copyTo(path("no-such-folder")));
}

TEST_F(ZipArchiveTest, UnpackingRefusesDangerousTreesBeforeWritingAnything)
{
    struct Case
    {
        const char *name;
        std::initializer_list<ziptest::Member> members;
    };
    // A harmless "a" comes first in each case. If copyTo() wrote while it checked, "a" would be on
    // disk by the time the bad member was met, and the empty target below would show it.
    const Case cases[] = {
        {"a link", {{"a", "1"}, {"link", "/etc", kLink}}},
        {"a link in a folder", {{"a", "1"}, {"d/link", "../../x", kLink}}},
        {"parent folder", {{"a", "1"}, {"../escape", "x"}}},
        {"parent folder deeper", {{"a", "1"}, {"d/../../escape", "x"}}},
        {"current folder", {{"a", "1"}, {"./b", "x"}}},
        {"backslash", {{"a", "1"}, {"..\\escape", "x"}}},
    };
    for (const Case &c : cases) {
        const QString file = path("dangerous.zip");
        QFile::remove(file);
        ASSERT_TRUE(writeZip(file, c.members)) << c.name;
        archive::ZipArchive zip(file);
        ASSERT_TRUE(zip.open(QIODevice::ReadOnly)) << c.name;
        QTemporaryDir parent;
        // The target lies one level down, so a member that climbed out would land in parent, where
        // the last check looks for it.
        const QString target = QDir(parent.path()).filePath("target");
        ASSERT_TRUE(QDir().mkdir(target));
        EXPECT_FALSE(zip.directory()->copyTo(target)) << c.name;
        // QDir::System makes the listing include broken links, which it would otherwise leave out.
        EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                  QStringList())
            << c.name;
        EXPECT_EQ(QDir(parent.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList({"target"}))
            << c.name;
    }
}

TEST_F(ZipArchiveTest, UnpackingNeverWritesThroughALinkInTheTarget)
{
    const QString file = path("bundle.zip");
    ASSERT_TRUE(writeZip(file, {{"d/file", "x"}, {"f", "y"}}));
    archive::ZipArchive zip(file);
    ASSERT_TRUE(zip.open(QIODevice::ReadOnly));
    QTemporaryDir outside;
    QTemporaryDir target;
    // "d" exists as a link to a real folder, so mkdir() fails and isRealFolder() must say no;
    // otherwise "d/file" would land in outside.
    ASSERT_TRUE(QFile::link(outside.path(), QDir(target.path()).filePath("d")));
    EXPECT_FALSE(zip.directory()->copyTo(target.path()));
    EXPECT_FALSE(QFileInfo::exists(QDir(outside.path()).filePath("file")));

    QTemporaryDir target2;
    const QString victim = QDir(outside.path()).filePath("victim");
    // The link points to a file that doesn't exist. An ordinary open for writing would create it
    // through the link.
    ASSERT_TRUE(QFile::link(victim, QDir(target2.path()).filePath("f")));
    EXPECT_FALSE(zip.directory()->copyTo(target2.path()));
    EXPECT_FALSE(QFileInfo::exists(victim));
}

TEST_F(ZipArchiveTest, WritingCopiesFilesWithTheirAttributesAndFailsHonestly)
{
    const QString source = path("page.qz");
    {
        QFile out(source);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("page bytes");
    }
    // Read and write for the owner and read for the group add up to 0400 + 0200 + 0040 = 0640, the
    // value checked after reading back.
    ASSERT_TRUE(
        QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QString file = path("out.zip");
    {
        archive::ZipArchive zip(file);
        ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
        EXPECT_TRUE(zip.addLocalFile(source, "id/page.qz"));
        // A refused file does not spoil the archive: close() still succeeds with the one that was
        // added.
        EXPECT_FALSE(zip.addLocalFile(path("missing"), "id/missing"));
        EXPECT_FALSE(zip.addLocalFile(dir.path(), "id/folder")) << "only files are copied";
        EXPECT_TRUE(zip.close());
    }
    archive::ZipArchive back(file);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    const archive::FileEntry *page = back.directory()->file("id/page.qz");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->data(100).unwrap_as(), "page bytes");
    EXPECT_EQ(page->permissions(), 0640u);
    // Zip times have a resolution of two seconds.
    EXPECT_LE(qAbs(page->date().secsTo(QFileInfo(source).lastModified())), 2);

    archive::ZipArchive unwritable(path("no-such-folder/out.zip"));
    EXPECT_FALSE(unwritable.open(QIODevice::WriteOnly));
    EXPECT_FALSE(QFileInfo::exists(path("no-such-folder")));
    archive::ZipArchive onAFolder(dir.path());
    EXPECT_FALSE(onAFolder.open(QIODevice::WriteOnly));

    // A file that vanishes before the archive is written fails the whole archive, and what
    // was there before stays.
    const QString kept = path("kept.zip");
    ASSERT_TRUE(writeZip(kept, {{"old", "old"}}));
    {
        archive::ZipArchive zip(kept);
        ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
        ASSERT_TRUE(zip.addLocalFile(source, "page.qz"));
        ASSERT_TRUE(QFile::remove(source));
        EXPECT_FALSE(zip.close());
        EXPECT_FALSE(zip.errorString().isEmpty());
    }
    archive::ZipArchive old(kept);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.directory()->entries(), QStringList({"old"}));
}

TEST(ArchiveMemberName, SafeComponents)
{
    struct Case
    {
        const char16_t *name;
        bool valid;
    };
    // Dots are refused only when they are the whole name, so "..a" and "a.." pass. Both kinds of
    // slash are refused anywhere in the name.
    const Case cases[] = {
        {u"page.qz", true}, {u"..a", true},    {u"a..", true}, {u"\u00e9t\u00e9", true},
        {u"", false},       {u".", false},     {u"..", false}, {u"a/b", false},
        {u"a\\b", false},   {u"..\\x", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(archive::isValidMemberName(QStringView(c.name)), c.valid)
            << QString::fromUtf16(c.name).toStdString();
    // Tested apart from the table, whose names end at their first null character: there this one
    // would turn into the empty name.
    EXPECT_FALSE(archive::isValidMemberName(QString(QChar(0))));
}

} // namespace
