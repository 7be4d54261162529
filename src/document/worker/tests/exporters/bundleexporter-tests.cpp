/*
 * Packs a temporary document folder into a bundle and reads the resulting zip back to check which
 * members it holds, in what order and with what contents. BundleRun prepares the library and
 * exporter with valid settings; a test adds files or spoils a setting, then calls beginExport,
 * which does the whole packing by itself. The failure tests check that neither an exported path
 * nor a bundle file remains. Pages are never added to the library as scenes, since the bundle is
 * made from the files on disk.
 */
#include "export-test-support.h"

#include "bundleexporter/bundleexporter.h"

#include "archive/zip.h"

#include "testsupport/qstring-print.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The library folder of one document and the bundle it is packed into.
struct BundleRun
{
    BundleRun()
    {
        library.prepare(exporter);
        exporter.settings.path = library.dir.filePath(QStringLiteral("out/Notes.qzdoc"));
        // Only "out" is created. The row with the target "missing/folder" fails because nobody
        // makes those folders.
        QDir().mkpath(library.dir.filePath(QStringLiteral("out")));
        exporter.settings.metadataBytes = "{\"visibleName\": \"Notes\"}";
        exporter.settings.contentBytes = "{\"pageCount\": 1}";
    }

    QString id() const { return library.files.id().toString(); }
    // A file of the document, by its path below the entry ("" + ".pdf", "/p1.qz", ...).
    void add(const QString &relative, const QByteArray &contents = "contents")
    {
        // Joined without a separator: ".pdf" gives a file beside the document's folder, while
        // "/p1.qz" gives one inside it.
        library.dir.writeFile(id() + relative, contents);
    }

    // Member names in the order the bundle holds them, or the error.
    QStringList members() const
    {
        // An archive that does not open yields a one-entry list with the error text, so a failed
        // comparison prints the reason instead of an empty list.
        archive::ZipArchive zip(exporter.settings.path);
        if (!zip.open(QIODevice::ReadOnly))
            return {QStringLiteral("error: ") + zip.errorString()};
        QStringList names;
        // A std::function because the lambda calls itself for subfolders. It goes depth first and
        // keeps the order of entries(), on which the order checks rely.
        std::function<void(const archive::Directory &)> walk = [&](const archive::Directory &d) {
            for (const QString &name : d.entries()) {
                const archive::Entry *entry = d.entry(name);
                if (const archive::FileEntry *file = entry->asFile())
                    names << file->path();
                else if (const archive::Directory *folder = entry->asDirectory())
                    walk(*folder);
            }
        };
        walk(*zip.directory());
        return names;
    }

    QByteArray member(const QString &name) const
    {
        // A bundle that does not open, a missing member and unreadable data all give an empty
        // array, so compare only against contents that are not empty.
        archive::ZipArchive zip(exporter.settings.path);
        if (!zip.open(QIODevice::ReadOnly))
            return QByteArray();
        const archive::FileEntry *file = zip.directory()->file(name);
        if (!file)
            return QByteArray();
        const auto data = file->data(1 << 20);
        return data ? data.unwrap_as() : QByteArray();
    }

    exporttest::ExportLibrary library;
    BundleExporter exporter;
};

// Of the 11 files added, 4 must stay out: the text file, the image one folder too deep, the image
// in a folder without a page file, and the thumbnail. The other 7 and the three members made from
// settings give the 10 expected.
TEST(BundleExporter, PacksEveryFileOfTheDocumentUnderItsLibraryPath)
{
    BundleRun run;
    run.exporter.settings.pageDataBytes = "Blank\nBlank\n";
    run.add(".pdf", "%PDF-1.7 source");
    run.add("/p1.qz", "page one");
    run.add("/p1/a.jpeg", "image");
    run.add("/p1/b.png", "image");
    run.add("/p1/notes.txt", "not an image of the page");
    run.add("/p1/deeper/c.png", "too deep");
    run.add("/p1-metadata.json", "{}");
    run.add("/other/d.png", "a folder of no page");
    run.add(".textconversion/p1.json", "{}");
    run.add(".highlights/p1.json", "{}");
    run.add(".thumbnails/p1.png", "never packed");
    ASSERT_TRUE(run.exporter.beginExport());
    EXPECT_EQ(run.exporter.exportedPaths, QList<QString> {run.exporter.settings.path});

    const QString id = run.id();
    QStringList members = run.members();
    // The folders' own files come in the order the file system lists them.
    ASSERT_GE(members.size(), 4);
    // Checked before sorting, because the order of these first four is fixed.
    EXPECT_EQ(members.mid(0, 4),
              (QStringList {id + ".metadata", id + ".content", id + ".pagedata", id + ".pdf"}));
    QStringList expected = {id + ".metadata",
                            id + ".content",
                            id + ".pagedata",
                            id + ".pdf",
                            id + "/p1.qz",
                            id + "/p1/a.jpeg",
                            id + "/p1/b.png",
                            id + "/p1-metadata.json",
                            id + ".textconversion/p1.json",
                            id + ".highlights/p1.json"};
    members.sort();
    expected.sort();
    EXPECT_EQ(members, expected);
    EXPECT_EQ(run.member(id + ".metadata"), run.exporter.settings.metadataBytes);
    EXPECT_EQ(run.member(id + "/p1.qz"), "page one");
}

TEST(BundleExporter, PutsEachPageImagesRightAfterItsPageFile)
{
    BundleRun run;
    run.add("/p1.qz");
    run.add("/p1/a.png");
    run.add("/p2.qz");
    run.add("/p2/b.jpg");
    ASSERT_TRUE(run.exporter.beginExport());
    const QStringList members = run.members();
    const QString id = run.id();
    for (const QString &page : {QStringLiteral("p1"), QStringLiteral("p2")}) {
        // A missing page file gives -1, and at + 1 would then look at the first member; the
        // assertion stops that. If the page file is the last member, value() gives an empty string
        // and the check fails without reading past the end.
        const qsizetype at = members.indexOf(id + "/" + page + ".qz");
        ASSERT_GE(at, 0) << qPrintable(members.join(' '));
        EXPECT_TRUE(members.value(at + 1).startsWith(id + "/" + page + "/"))
            << qPrintable(members.join(' '));
    }
}

TEST(BundleExporter, LeavesOutThePageDataWhenThereIsNone)
{
    BundleRun run;
    run.add(".epub", "book");
    run.add(".epubindex", "index");
    ASSERT_TRUE(run.exporter.beginExport());
    const QString id = run.id();
    EXPECT_EQ(run.members(),
              (QStringList {id + ".metadata", id + ".content", id + ".epub", id + ".epubindex"}));
}

// Lists a page file that is not there, as when it goes between listing and packing.
class VanishingFileSystem : public fstest::FailingFileSystem
{
protected:
    QStringList doEntryList(const QString &path, const QStringList &filters, int flags) override
    {
        QStringList names = FailingFileSystem::doEntryList(path, filters, flags);
        // Only listings without filters get the extra name. An empty m_folder would match every
        // path, so it has to be set before the export.
        if (filters.isEmpty() && path.endsWith(m_folder))
            names << QStringLiteral("gone.qz");
        return names;
    }

public:
    QString m_folder;
};

TEST(BundleExporter, FailsAndLeavesNoBundleWhenAFileCannotBePacked)
{
    struct Row
    {
        const char *label;
        std::function<void(BundleRun &)> spoil;
    };
    const std::vector<Row> rows = {
        {"no metadata", [](BundleRun &run) { run.exporter.settings.metadataBytes.clear(); }},
        {"no content", [](BundleRun &run) { run.exporter.settings.contentBytes.clear(); }},
        {"a target that cannot be written",
         [](BundleRun &run) {
             run.exporter.settings.path = run.library.dir.filePath("missing/folder/Notes.qzdoc");
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        BundleRun run;
        run.add("/p1.qz");
        row.spoil(run);
        EXPECT_FALSE(run.exporter.beginExport());
        // endExport is called after a failed beginExport too, as ExportLibrary::run does, and must
        // not bring a bundle or an exported path into being.
        run.exporter.endExport();
        EXPECT_TRUE(run.exporter.exportedPaths.isEmpty());
        EXPECT_FALSE(QFile::exists(run.exporter.settings.path));
    }
}

TEST(BundleExporter, FailsWhenAPageFileIsGone)
{
    BundleRun run;
    run.add("/p1.qz");
    {
        // Lives only for this block, so the export runs with the false listing and the checks
        // below run after it is gone.
        VanishingFileSystem vanishing;
        vanishing.m_folder = run.id();
        EXPECT_FALSE(run.exporter.beginExport());
    }
    // p1.qz does exist and can be packed, so one missing file has to undo the whole bundle, not
    // just be left out.
    EXPECT_TRUE(run.exporter.exportedPaths.isEmpty());
    EXPECT_FALSE(QFile::exists(run.exporter.settings.path));
}

} // namespace
