/*
 * Runs notebook bundles, which are zip archives, through a real importer and checks what reaches
 * the library, the folder of source files and the temporary folder. Good bundles are packed from a
 * notebook's own files on disk; bad ones are built member by member or as raw bytes, one table row
 * per defect. A test writes its bundle, enqueues it, waits for the queue to drain and compares the
 * recorded signals, messages and listings. Those that expect a refusal list the library
 * beforehand, to show that it is unchanged. The last test imports nothing and only writes seed
 * files.
 */
#include "documentimporter-test-support.h"

#include "archive/zip.h"
#include "entryfile/id-validation.h"
#include "pdf-test-files.h"
#include "zip-test-support.h"

#include "testsupport/category-log.h"
#include "testsupport/qstring-print.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>

using namespace pefm::libs::library;
using librarytest::DocumentImporterTest;

namespace {

using ziptest::kLink;
using ziptest::writeZip;

// Every file below a folder, by its path relative to it.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    // Folders are listed as well as files, so an unpack folder left behind empty still counts.
    // Hidden and System bring in dot files, broken links and pipes, which a plain listing would
    // pass over.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    // QDirIterator promises no order, and the tests compare two listings for equality.
    files.sort();
    return files;
}

// Adds to the importer fixture a temporary folder of its own and a way to pack a notebook of the
// library into a bundle.
class BundleImportTest : public DocumentImporterTest
{
protected:
    void SetUp() override
    {
        // Private unpack folders are made below the temporary folder; a test of its own lets
        // the tests see that none is left behind.
        previousTemp = qgetenv("TMPDIR");
        // On Unix, Qt looks this variable up when it is asked for the temporary folder, so it is
        // set before the base class starts the library and the importer. The folder itself is a
        // member and exists by now, so its own place does not depend on the new value.
        qputenv("TMPDIR", temp.path().toUtf8());
        DocumentImporterTest::SetUp();
    }
    void TearDown() override
    {
        // The importer is destroyed in here, and whatever it still does with temporary files must
        // happen below the test's folder; the variable is put back only afterwards.
        DocumentImporterTest::TearDown();
        qputenv("TMPDIR", previousTemp);
    }

    // A bundle of a notebook of the library with three pages, written from its files on
    // disk as the library folder holds them.
    // bundledName, when set, stands in the bundle's metadata file for the notebook's own.
    QString bundleOfNotebook(const QString &name, const QString &visibleName,
                             const QString &bundledName = QString())
    {
        const entry::Id id = controller->createDocument({}, visibleName);
        const auto document = documentOf(id);
        {
            // Held for the edit alone and released before the files are packed. The one page of a
            // new notebook and the two added ids give the three pages the tests expect.
            const Locker<Document> lock(document);
            QStringList pages = document->pageIds();
            pages << entry::createUuidString() << entry::createUuidString();
            document->setPageAndTemplateLists(pages, {}, {});
            document->markChanged();
        }
        const QString bundlePath = sources.filePath(name);
        archive::ZipArchive zip(bundlePath);
        // The checks in this method are EXPECT and not ASSERT because a fatal assertion returns
        // without a value, which a method returning QString can't do.
        EXPECT_TRUE(zip.open(QIODevice::WriteOnly));
        for (const QString &file : filesBelow(root())) {
            // The id is the start of both the notebook's files and its folder. A path such as
            // "<id>.metadata" or "<id>/page" is packed, the folder entry "<id>" is skipped since
            // it is no file, and other notebooks don't match.
            if (!file.startsWith(id.toString()) || !QFileInfo(path(file)).isFile())
                continue;
            // Only the copy inside the archive gets the other name. The notebook in the library
            // keeps its own, so the import is the first to meet bundledName.
            if (!bundledName.isEmpty() && file == id.toString() + QStringLiteral(".metadata")) {
                QFile read(path(file));
                EXPECT_TRUE(read.open(QIODevice::ReadOnly));
                QJsonObject metadata = QJsonDocument::fromJson(read.readAll()).object();
                metadata.insert(QStringLiteral("visibleName"), bundledName);
                EXPECT_TRUE(zip.writeFile(file, QJsonDocument(metadata).toJson()));
                continue;
            }
            EXPECT_TRUE(zip.addLocalFile(path(file), file));
        }
        // libzip puts the archive on disk when it is closed, so the path is of use to a caller
        // only after this.
        EXPECT_TRUE(zip.close());
        // Kept so that a test can show the imported document has another id than the notebook it
        // was packed from.
        notebookId = id;
        return bundlePath;
    }

    QByteArray previousTemp;
    qztest::TempDir temp;
    entry::Id notebookId;
};

TEST_F(BundleImportTest, ABundleComesInUnderANewIdAndLeavesNoUnpackFolder)
{
    const QUrl url = QUrl::fromLocalFile(bundleOfNotebook("plan.qzdoc", QStringLiteral("Plan")));
    enqueue(url);
    // The first request already runs and is no longer waiting, so this one is not dropped as a
    // duplicate: two documents must come out of the one file.
    enqueue(url);
    ASSERT_TRUE(drained());
    ASSERT_EQ(importedDocuments.size(), 2u) << events.join(", ").toStdString();
    for (const auto &document : importedDocuments) {
        EXPECT_NE(document->id(), notebookId);
        EXPECT_EQ(document->visibleName(), QStringLiteral("Plan"));
        EXPECT_EQ(document->pageCount(), 3);
        EXPECT_EQ(library->entry(document->id()), document);
        EXPECT_TRUE(QFileInfo::exists(path(document->id().toString() + ".metadata")));
        // An import that ended without giving back its lock on the document would show here as a
        // level above zero.
        EXPECT_EQ(document->lockLevel(), 0);
    }
    // Differing from the packed notebook is not enough: an id derived from the bundle would be the
    // same in both imports.
    EXPECT_NE(importedDocuments[0]->id(), importedDocuments[1]->id());
    EXPECT_TRUE(filesBelow(temp.path()).isEmpty())
        << filesBelow(temp.path()).join(", ").toStdString();
}

// The name a bundle carries comes in cut to what a card shows, and so it is stored, which is
// what a sync sends on.
TEST_F(BundleImportTest, ANameOfAMillionCharactersComesInCutToTheBound)
{
    const QString name(1'000'000, u'n');
    enqueue(QUrl::fromLocalFile(bundleOfNotebook("long.qzdoc", QStringLiteral("Plan"), name)));
    ASSERT_TRUE(drained());
    const auto document = onlyImported();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->visibleName(), name.left(entry::MaxVisibleNameLength));
    // The file is read besides the document in memory, since a name cut only in memory would pass
    // the check above and still be stored at full length.
    QFile stored(path(document->id().toString() + ".metadata"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(stored.readAll()).object().value("visibleName").toString(),
              name.left(entry::MaxVisibleNameLength));
}

TEST_F(BundleImportTest, AnIntegrationSourcePinsABundleAndOthersAreNotRecorded)
{
    const QUrl url = QUrl::fromLocalFile(bundleOfNotebook("plan.qzdoc", QStringLiteral("Plan")));
    // Here the source is both recorded and pins the document. For the second source below a bundle
    // records nothing, unlike a plain PDF, whose source is kept even when it does not pin.
    enqueue(url, {}, false, QStringLiteral("com.corvantine.integration.drive.file"));
    ASSERT_TRUE(drained());
    // The same file once more: it is still there because the first request did not ask for its
    // source to be deleted.
    const QUrl again = QUrl::fromLocalFile(sources.filePath("plan.qzdoc"));
    enqueue(again, {}, false, QStringLiteral("com.corvantine.windows"));
    ASSERT_TRUE(drained());
    ASSERT_EQ(importedDocuments.size(), 2u);
    EXPECT_TRUE(importedDocuments[0]->isPinned());
    EXPECT_EQ(importedDocuments[0]->source(),
              QStringLiteral("com.corvantine.integration.drive.file"));
    EXPECT_FALSE(importedDocuments[1]->isPinned());
    EXPECT_TRUE(importedDocuments[1]->source().isEmpty());
}

// Stands in the member names of the handmade bundles, where the import looks for a bare id
// followed by ".metadata".
const QString BundledId = QStringLiteral("5b0e2c4a-8d3f-4e61-9a7b-2c1d0e9f8a76");
// Just enough metadata for a bundle to load; the name in it is what an accepted PDF bundle must
// show.
const QByteArray BundledMetadata = R"({"type":"DocumentType","visibleName":"Bundled"})";

// Sets the declared inflated size of every member in the central directory, as a zip bomb
// declares it.
void declareHugeSizes(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The signature that starts a member's record in the central directory. The inflated size is
    // the four bytes at offset 24 of that record.
    const QByteArray central("PK\x01\x02", 4);
    // Four bytes of 0xfe read as 4278124286, close to 4 GiB. That stays below 0xffffffff, which in
    // a zip means that the size is given in a zip64 field instead.
    for (qsizetype at = bytes.indexOf(central); at >= 0; at = bytes.indexOf(central, at + 4)) {
        for (int i = 0; i < 4; ++i)
            bytes[at + 24 + i] = char(0xfe);
    }
    // Reading left the position at the end, so without this the changed bytes would be appended.
    // Their number is the same as before, so they replace the old contents exactly.
    file.seek(0);
    file.write(bytes);
}

// One bundle the import must refuse: how to write it and which line the log must then hold.
struct HostileCase
{
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores only.
    const char *name;
    std::function<void(const QString &path)> write;
    const char *warning;
    // What the window says, where the row's point is the reason it gives.
    std::optional<DocumentImporter::Problem> problem = std::nullopt;
};

void PrintTo(const HostileCase &row, std::ostream *out)
{
    *out << row.name;
}

class HostileBundleTest : public BundleImportTest, public ::testing::WithParamInterface<HostileCase>
{ };

TEST_P(HostileBundleTest, IsRefusedWithoutWritingOutsideTheTarget)
{
    const HostileCase &row = GetParam();
    // The bundle lies one folder down on purpose: a member "../x" resolved against the bundle's
    // folder would land in the sources folder itself, where the listing would show it.
    const QString bundle = sources.filePath(QStringLiteral("in/hostile.qzdoc"));
    QDir().mkpath(QFileInfo(bundle).path());
    row.write(bundle);
    // Both listings are taken after the bundle is written, so the bundle counts as present before
    // and after.
    const QStringList libraryBefore = filesBelow(root());
    const QStringList sourcesBefore = filesBelow(sources.path());
    // Capturing must begin before the request, or a warning logged early in the import would be
    // missed.
    qztest::CategoryLogCapture log("qz.network.document.importer");
    enqueue(QUrl::fromLocalFile(bundle));
    ASSERT_TRUE(drained(60000));
    EXPECT_EQ(events.last(), QStringLiteral("failed hostile.qzdoc"));
    if (row.problem) {
        EXPECT_EQ(reported,
                  QStringList {DocumentImporter::problemText(*row.problem,
                                                             QStringLiteral("hostile.qzdoc"))});
    }
    EXPECT_TRUE(importedDocuments.empty());
    // The three listings cover the library, the surroundings of the bundle and the place of
    // unpacking, so a member that escaped into one of them fails the row.
    EXPECT_EQ(filesBelow(root()), libraryBefore);
    EXPECT_EQ(filesBelow(sources.path()), sourcesBefore);
    EXPECT_TRUE(filesBelow(temp.path()).isEmpty());
    const auto messages = log.messages();
    // The failed signal is the same for all rows; the warning shows that the bundle was refused
    // for the row's own defect and not for another.
    EXPECT_TRUE(librarytest::loggedLine(log, QString::fromUtf8(row.warning)))
        << row.warning
        << "; got: " << QStringList(messages.begin(), messages.end()).join(" | ").toStdString();
}

// The rows fall into groups by warning: members that are links or lead out of the target, archives
// that can't be opened or exceed a limit, archives without a usable metadata member, one without
// members, and one whose metadata can't be parsed.
INSTANTIATE_TEST_SUITE_P(
    Bundles, HostileBundleTest,
    ::testing::Values(
        HostileCase {"symbolicLink",
                     [](const QString &path) {
                         // For a link member the contents are the link's target, so unpacking it
                         // as it stands would place a link to a file outside the bundle.
                         ASSERT_TRUE(writeZip(path,
                                              {{BundledId + ".metadata", BundledMetadata},
                                               {BundledId + ".content", "/etc/passwd", kLink}}));
                     },
                     "Incorrect archive file"},
        HostileCase {"parentReference",
                     [](const QString &path) {
                         ASSERT_TRUE(writeZip(
                             path,
                             {{BundledId + ".metadata", BundledMetadata}, {"../x", "escaped"}}));
                     },
                     "Incorrect archive file"},
        HostileCase {"nestedParentReference",
                     [](const QString &path) {
                         // Starts with an ordinary folder, so looking only at the start of the
                         // name would miss it: the first ".." cancels the id and the second leaves
                         // the target, as "../x" does.
                         ASSERT_TRUE(writeZip(path,
                                              {{BundledId + ".metadata", BundledMetadata},
                                               {BundledId + "/../../x", "escaped"}}));
                     },
                     "Incorrect archive file"},
        HostileCase {"absolutePath",
                     [](const QString &path) {
                         ASSERT_TRUE(writeZip(
                             path,
                             {{BundledId + ".metadata", BundledMetadata}, {"/abs", "escaped"}}));
                     },
                     "Incorrect archive file"},
        HostileCase {"zipBomb",
                     [](const QString &path) {
                         ASSERT_TRUE(writeZip(path,
                                              {{BundledId + ".metadata", BundledMetadata},
                                               {BundledId + ".content", QByteArray(4096, '\0')}}));
                         // Done after the archive is complete, because the writer records true
                         // sizes. The member really holds 4096 bytes; only the directory claims
                         // more.
                         declareHugeSizes(path);
                     },
                     "Could not open bundle"},
        // Real members that pack a thousand to one: what a bomb of a few megabytes that
        // inflates to gigabytes is made of, at a size a test can write.
        HostileCase {"packedBomb",
                     [](const QString &path) {
                         // 48 << 20 is 50331648 bytes, so the two members inflate to 96 MiB while
                         // the archive stays small. Here the declared sizes are true, unlike in
                         // the row before.
                         const QByteArray zeros(48 << 20, '\0');
                         ASSERT_TRUE(writeZip(path,
                                              {{BundledId + ".metadata", BundledMetadata},
                                               {BundledId + "/a.qz", zeros},
                                               {BundledId + "/b.qz", zeros}}));
                     },
                     "Could not open bundle"},
        // One member past what a bundle may hold (with its metadata file): enough to be
        // refused, and each member more only slows the test down.
        HostileCase {"tooManyMembers",
                     [](const QString &path) {
                         archive::ZipArchive zip(path);
                         ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
                         ASSERT_TRUE(zip.writeFile(BundledId + ".metadata", BundledMetadata));
                         // The loop writes exactly maxMembers files, and the metadata member
                         // before it makes the total maxMembers + 1. Taking the bound from
                         // archive::Limits keeps the row right when the limit changes.
                         for (int i = 0; i < archive::Limits {}.maxMembers; ++i)
                             ASSERT_TRUE(zip.writeFile(QStringLiteral("f/%1").arg(i), {}));
                         ASSERT_TRUE(zip.close());
                     },
                     "Could not open bundle", DocumentImporter::Problem::TooManyFiles},
        HostileCase {
            "bracedId",
            [](const QString &path) {
                // QUuid also reads an id in braces, so a check that relied on its parser alone
                // would let this name through.
                ASSERT_TRUE(writeZip(path, {{"{" + BundledId + "}.metadata", BundledMetadata}}));
            },
            "bundle doesn't contain an qZ Document.."},
        HostileCase {
            "metadataOnlyInASubfolder",
            [](const QString &path) {
                // The metadata must lie at the top of the archive; the same member one folder down
                // does not count.
                ASSERT_TRUE(writeZip(path, {{"sub/" + BundledId + ".metadata", BundledMetadata}}));
            },
            "bundle doesn't contain an qZ Document.."},
        HostileCase {"suffixInCapitals",
                     [](const QString &path) {
                         // The suffix is matched by case, although the suffix of the bundle file
                         // itself is not.
                         ASSERT_TRUE(writeZip(path, {{BundledId + ".METADATA", BundledMetadata}}));
                     },
                     "bundle doesn't contain an qZ Document.."},
        HostileCase {"noEntries",
                     [](const QString &path) {
                         // An end-of-directory record alone: libzip writes no file for an
                         // archive without members.
                         ASSERT_TRUE(qztest::writeFile(
                             path, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')));
                     },
                     "bundle is empty"},
        HostileCase {"notAZip",
                     [](const QString &path) {
                         // Begins with the letters of a zip signature but holds no directory
                         // record, so a look at the first two bytes would take it for an archive.
                         ASSERT_TRUE(qztest::writeFile(path, "PK but not really a zip"));
                     },
                     "Could not open bundle"},
        HostileCase {"metadataThatDoesNotLoad",
                     [](const QString &path) {
                         // The archive and the member's name are in order here, so the import gets
                         // as far as loading the metadata and fails only there.
                         ASSERT_TRUE(writeZip(path, {{BundledId + ".metadata", "{ not json"}}));
                     },
                     "Failed to load import"}),
    [](const auto &info) { return info.param.name; });

struct PdfBundleCase
{
    const char *name;
    QByteArray pdf;
    // What the person is told; none when the bundle comes in.
    std::optional<DocumentImporter::Problem> refusal;
};

void PrintTo(const PdfBundleCase &row, std::ostream *out)
{
    *out << row.name;
}

class PdfBundleTest : public BundleImportTest, public ::testing::WithParamInterface<PdfBundleCase>
{ };

// The PDF a bundle carries passes the check of a PDF imported as a file: a page tree that
// the one refuses the other refuses too, with the same reason.
TEST_P(PdfBundleTest, IsCheckedAsThePdfOfItsOwnImport)
{
    // One body serves both outcomes: a row without a refusal ends at the return below, and what
    // follows it applies to refused rows only.
    const PdfBundleCase &row = GetParam();
    const QString bundle = sources.filePath(QStringLiteral("report.qzdoc"));
    // The content member names the file type, and the PDF lies beside it under the same id.
    ASSERT_TRUE(writeZip(bundle,
                         {{BundledId + ".metadata", BundledMetadata},
                          {BundledId + ".content", R"({"fileType":"pdf"})"},
                          {BundledId + ".pdf", row.pdf}}));
    const QStringList libraryBefore = filesBelow(root());
    enqueue(QUrl::fromLocalFile(bundle));
    ASSERT_TRUE(drained(60000));
    EXPECT_TRUE(filesBelow(temp.path()).isEmpty());
    if (!row.refusal) {
        ASSERT_EQ(importedDocuments.size(), 1u) << events.join(", ").toStdString();
        EXPECT_EQ(importedDocuments[0]->visibleName(), QStringLiteral("Bundled"));
        return;
    }
    EXPECT_EQ(events.last(), QStringLiteral("failed report.qzdoc"));
    EXPECT_TRUE(importedDocuments.empty());
    EXPECT_EQ(filesBelow(root()), libraryBefore);
    EXPECT_EQ(
        reported,
        QStringList {DocumentImporter::problemText(*row.refusal, QStringLiteral("report.qzdoc"))});
}

// The two refused PDFs have the same contents as rows of the plain PDF import's tests, which
// expect the same problems there.
INSTANTIATE_TEST_SUITE_P(
    Bundles, PdfBundleTest,
    ::testing::Values(PdfBundleCase {"aReadablePdf", pdftest::simpleDocument(2), std::nullopt},
                      PdfBundleCase {"aPdfNestedTooDeep",
                                     pdftest::nestedPagesDocument(20000, false),
                                     DocumentImporter::Problem::TooComplex},
                      PdfBundleCase {"aPdfThatIsNoPdf", "Eggs, flour, milk.\n",
                                     DocumentImporter::Problem::NotPdf}),
    [](const auto &info) { return info.param.name; });

TEST_F(BundleImportTest, ABundleLargerThanTheFreeSpaceIsNotUnpacked)
{
    const QUrl url = QUrl::fromLocalFile(bundleOfNotebook("plan.qzdoc", QStringLiteral("Plan")));
    // Listed after packing, since the notebook that was packed stays in the library and must be
    // counted on both sides.
    const QStringList libraryBefore = filesBelow(root());
    // Room for the library, not for the unpack folder beside it.
    fileSystem.reportedSpaceBelow = {temp.path(), FileSystem::CopyHeadroom};
    qztest::CategoryLogCapture log("qz.network.document.importer");
    enqueue(url);
    ASSERT_TRUE(drained());
    EXPECT_EQ(events.last(), QStringLiteral("failed plan.qzdoc"));
    EXPECT_EQ(filesBelow(root()), libraryBefore);
    EXPECT_TRUE(filesBelow(temp.path()).isEmpty());
    // The space reported for the temporary folder is no more than the headroom. The log line ties
    // the refusal to the check made for unpacking, as the failed signal alone would fit other
    // causes.
    EXPECT_TRUE(librarytest::loggedLine(log, QStringLiteral("Not enough space to unpack")));
}

// Seeds of the bundle fuzz target, written when QZ_BUNDLE_IMPORT_CORPUS names a folder.
TEST_F(BundleImportTest, FuzzSeedsWhenAsked)
{
    const QString corpus = qEnvironmentVariable("QZ_BUNDLE_IMPORT_CORPUS");
    if (corpus.isEmpty())
        GTEST_SKIP() << "QZ_BUNDLE_IMPORT_CORPUS is not set";
    QDir().mkpath(corpus);
    const QString notebook = bundleOfNotebook("notebook.qzdoc", QStringLiteral("Seed"));
    // QFile::copy does not overwrite, so a seed from an earlier run would make the next line fail.
    QFile::remove(corpus + "/notebook.zip");
    ASSERT_TRUE(QFile::copy(notebook, corpus + "/notebook.zip"));
    ASSERT_TRUE(
        writeZip(corpus + "/link.zip",
                 {{BundledId + ".metadata", BundledMetadata}, {"a/b", "/etc/passwd", kLink}}));
    // The path goes into "a", back out of it and then one level above the target.
    ASSERT_TRUE(writeZip(corpus + "/parent.zip",
                         {{BundledId + ".metadata", BundledMetadata}, {"a/../../x", "x"}}));
    // Signature and zeros make 22 bytes, the length of an end-of-directory record without a
    // comment.
    ASSERT_TRUE(qztest::writeFile(corpus + "/empty.zip",
                                  QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')));
}

} // namespace
