// Files the library cannot take, imported through the import dialog's path field of the
// program that tools/run started: each refused or partly read file is named in the message
// bar at the window's foot with why, and none leaves an empty document in the library. What
// the bar says is read from the window's pixels against committed pictures of it (checked by
// eye; QZ_UPDATE_REFERENCES=1 rewrites them); what the library holds is read from its folder.
// A file that is no regular file comes as a person's file manager hands it over: to a second
// start of the program.

#include "epub-book.h"
#include "pdf-inflating-images.h"
#include "pdf-test-files.h"
#include "road-pdf.h"

#include "testsupport/fixtures.h"
#include "testsupport/process-memory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <sys/stat.h>
#include <vector>

// Last: it brings Xlib's macros.
#include "road-steps.h"

namespace {

using namespace windowtest;

class RoadImport : public RoadHome
{ };

// A PDF of 134 pages whose objects lie mostly in object streams: its first 20,000 bytes hold
// no page tree, which repair cannot bring back.
const char kLongPdf[] = "/usr/share/doc/libtasn1-doc/libtasn1.pdf";

// Entries of the library folder that are documents, by id.
QSet<QString> documentsOnDisk(const QString &root)
{
    QSet<QString> ids;
    for (const QString &name : QDir(root).entryList({QStringLiteral("*.metadata")}, QDir::Files)) {
        const QString id = name.chopped(int(sizeof(".metadata") - 1));
        const QJsonObject metadata = metadataOnDisk(root, id);
        if (metadata.value("type").toString() == QLatin1String("DocumentType")
            && !metadata.value("deleted").toBool())
            ids.insert(id);
    }
    return ids;
}

// A document whose content says it has nothing to show: no page, or a source file of none.
bool emptyOnDisk(const QString &root, const QString &id)
{
    QFile file(root + QLatin1Char('/') + id + QStringLiteral(".content"));
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QJsonObject content = QJsonDocument::fromJson(file.readAll()).object();
    return content.value("pageCount").toInt() <= 0
        || (content.contains("originalPageCount")
            && content.value("originalPageCount").toInt() <= 0)
        || pagesOnDisk(root, id).isEmpty();
}

// The book written as a zip at the path given, and its bytes.
QByteArray zipped(const epubtest::Book &book, const QString &path)
{
    EXPECT_TRUE(book.writeZip(path)) << path.toStdString();
    return qztest::readFile(path);
}

// A book with one readable chapter whose package, table of contents and chapter also name
// a chapter and a picture above the book's root.
QByteArray bookReachingOutside(const QString &folder)
{
    epubtest::Book book = epubtest::Book::simple(
        {"<p>The one chapter inside the book.</p><img src=\"../../picture.png\"/>"});
    book.files.insert(
        QStringLiteral("OEBPS/content.opf"),
        epubtest::package(
            "<dc:title>Wanderer</dc:title><dc:language>en</dc:language>",
            "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
            "<item id=\"c1\" href=\"ch1.xhtml\" media-type=\"application/xhtml+xml\"/>"
            "<item id=\"out\" href=\"../../outside.xhtml\" media-type=\"application/xhtml+xml\"/>",
            "<spine toc=\"ncx\"><itemref idref=\"c1\"/><itemref idref=\"out\"/></spine>"));
    book.files.insert(
        QStringLiteral("OEBPS/toc.ncx"),
        "<?xml version=\"1.0\"?><ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" "
        "version=\"2005-1\"><navMap>"
        "<navPoint id=\"n1\" playOrder=\"1\"><navLabel><text>Inside</text></navLabel>"
        "<content src=\"ch1.xhtml\"/></navPoint>"
        "<navPoint id=\"n2\" playOrder=\"2\"><navLabel><text>Outside</text></navLabel>"
        "<content src=\"../../outside.xhtml\"/></navPoint></navMap></ncx>");
    return zipped(book, folder + QStringLiteral("/wanderer.epub"));
}

QByteArray randomBytes(qsizetype size)
{
    QRandomGenerator random(20250208);
    QByteArray bytes(size, '\0');
    for (char &byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

// A book of two chapters whose second one META-INF/encryption.xml names: its bytes are noise.
QByteArray bookWithEncryptedChapter(const QString &folder)
{
    epubtest::Book book
        = epubtest::Book::simple({"<p>The open chapter.</p>", "<p>The locked chapter.</p>"});
    book.files.insert(QStringLiteral("OEBPS/ch2.xhtml"), randomBytes(3000));
    book.files.insert(QStringLiteral("META-INF/encryption.xml"),
                      epubtest::encryptionXml("OEBPS/ch2.xhtml"));
    const QString path = folder + QStringLiteral("/locked.epub");
    EXPECT_TRUE(book.writeZip(path)) << path.toStdString();
    return qztest::readFile(path);
}

// A book whose spine names a chapter of its manifest that the book does not hold.
QByteArray bookMissingAChapter(const QString &folder)
{
    epubtest::Book book = epubtest::Book::simple({"<p>The chapter that is there.</p>"});
    book.files.insert(
        QStringLiteral("OEBPS/content.opf"),
        epubtest::package(
            "<dc:title>Gaps</dc:title><dc:language>en</dc:language>",
            "<item id=\"c1\" href=\"ch1.xhtml\" media-type=\"application/xhtml+xml\"/>"
            "<item id=\"c2\" href=\"ch2.xhtml\" media-type=\"application/xhtml+xml\"/>",
            "<spine><itemref idref=\"c1\"/><itemref idref=\"c2\"/></spine>"));
    const QString path = folder + QStringLiteral("/gaps.epub");
    EXPECT_TRUE(book.writeZip(path)) << path.toStdString();
    return qztest::readFile(path);
}

// A small book beside one member that inflates past what a book's file may hold.
QByteArray bookWithBomb(const QString &folder)
{
    epubtest::Book book = epubtest::Book::simple({"<p>Small.</p>"});
    book.files.insert(QStringLiteral("OEBPS/filler.bin"), QByteArray((qint64(64) << 20) + 1, '\0'));
    return zipped(book, folder + QStringLiteral("/bomb.epub"));
}

// A small book among more files than a book may have.
QByteArray bookOfTooManyFiles(const QString &folder)
{
    epubtest::Book book = epubtest::Book::simple({"<p>Small.</p>"});
    for (int i = 0; i < 20000; ++i)
        book.files.insert(QStringLiteral("OEBPS/n%1").arg(i), "x");
    return zipped(book, folder + QStringLiteral("/crowd.epub"));
}

// One page of a hundred images, each of just fewer samples than an image may have: each
// takes a second or more to draw, the page minutes.
QByteArray slowFirstPage()
{
    return pdftest::inflatingImagesDocument(
        std::vector<pdftest::InflatingImage>(100, {23000, 23000}));
}

// The band of the message bar once it looks like the committed picture `name`, or the last
// look after the bound. Each row's message replaces the one before, which may still show:
// without a reference to wait for, the band is taken once the bar shows something other than
// `before` and holds still. `inBar` is a point of the window in the bar that no text covers.
ReferenceComparison bandWhenShown(RoadSession &road, const QString &name, const QImage &before,
                                  const QRect &band = kRoadNotificationBand,
                                  const QPoint &inBar = kRoadNotificationBar, int timeoutMs = 30000)
{
    const QImage reference = qEnvironmentVariableIntValue("QZ_UPDATE_REFERENCES") == 1
        ? QImage()
        : roadReference(name.toLatin1().constData());
    const auto done = [&](const QImage &shown, const QImage &last) {
        if (!reference.isNull())
            return differingShare(shown, reference) < 0.01;
        return qGray(shown.pixel(inBar - band.topLeft())) < 128 && shown != before && shown == last;
    };
    QImage shown;
    QImage last;
    QElapsedTimer elapsed;
    elapsed.start();
    do {
        QTest::qWait(250);
        last = shown;
        shown = grabWindow(road.window).copy(band);
    } while (!done(shown, last) && elapsed.elapsed() < timeoutMs);
    return compareWithReference(shown, name);
}

// Files in the library folder of an entry that has no metadata file: what an import leaves
// when it is cut short.
QStringList filesOfNoEntry(const QString &root)
{
    QStringList names;
    const QDir folder(root);
    for (const QString &name : folder.entryList(QDir::Files)) {
        const QString stem = name.section(QLatin1Char('.'), 0, 0);
        if (QUuid::fromString(stem).isNull())
            continue;
        if (!folder.exists(stem + QStringLiteral(".metadata")))
            names.append(name);
    }
    return names;
}

// A chapter of a hundred thousand divisions, one inside the other, closed or never closed.
QByteArray nestedDivisions(bool closed)
{
    const QByteArray opened
        = QByteArray("<div>").repeated(100000) + "<p>The deep end of the book.</p>";
    return closed ? opened + QByteArray("</div>").repeated(100000) : opened;
}

// A book of the given chapters, written in the folder given.
QByteArray bookOfChapters(const QString &folder, const QList<QByteArray> &chapters)
{
    return zipped(epubtest::Book::simple(chapters), folder + QStringLiteral("/book.epub"));
}

struct ImportRow
{
    const char *name;
    QString fileName;
    // The file's bytes, made in the folder given.
    std::function<QByteArray(const QString &)> contents;
    // The picture of the message bar that names the file and says why.
    const char *band;
    // Whether a document with what the file holds of its own joins the library.
    bool imported;
};

TEST_F(RoadImport, EveryRefusedOrPartlyReadFileIsNamedInTheWindowAndLeavesNoEmptyDocument)
{
    ASSERT_TRUE(QFile::exists(QLatin1String(kLongPdf))) << kLongPdf;
    const qztest::TempDir files;
    const std::vector<ImportRow> rows {
        {"text named as a PDF", QStringLiteral("notes.pdf"),
         [](const QString &) { return QByteArray("Shopping: eggs, flour, milk.\n"); },
         "road-import-text-as-pdf.png", false},
        {"empty PDF", QStringLiteral("blank.pdf"), [](const QString &) { return QByteArray(); },
         "road-import-empty-pdf.png", false},
        {"EPUB that is no zip", QStringLiteral("letter.epub"),
         [](const QString &) { return QByteArray("Dear reader, this is plain text.\n"); },
         "road-import-epub-no-zip.png", false},
        {"random bytes as a PDF", QStringLiteral("noise.pdf"),
         [](const QString &) { return randomBytes(40000); }, "road-import-random-pdf.png", false},
        {"EPUB with a member past the limit", QStringLiteral("bomb.epub"), bookWithBomb,
         "road-import-epub-bomb.png", false},
        {"EPUB of more files than a book may have", QStringLiteral("crowd.epub"),
         bookOfTooManyFiles, "road-import-epub-too-many-files.png", false},
        {"EPUB naming items outside itself", QStringLiteral("wanderer.epub"), bookReachingOutside,
         "road-import-epub-outside.png", true},
        {"EPUB holding an encrypted chapter", QStringLiteral("locked.epub"),
         bookWithEncryptedChapter, "road-import-epub-encrypted.png", true},
        {"EPUB naming a chapter it lacks", QStringLiteral("gaps.epub"), bookMissingAChapter,
         "road-import-epub-missing-chapter.png", true},
        {"PDF cut short", QStringLiteral("cut.pdf"),
         [](const QString &) { return qztest::readFile(QLatin1String(kLongPdf)).left(20000); },
         "road-import-pdf-cut-short.png", false},
        {"PDF whose page lies 20,000 levels down", QStringLiteral("deep.pdf"),
         [](const QString &) { return pdftest::nestedPagesDocument(20000, false); },
         "road-import-pdf-nested-deep.png", false},
    };

    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    QImage band;
    for (const ImportRow &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path
            = files.writeFile(row.fileName, row.contents(files.makeDir(QLatin1String(row.name))));
        const QSet<QString> before = documentsOnDisk(road.root());

        road.importByPath(path);
        const auto said = bandWhenShown(road, QLatin1String(row.band), band);
        EXPECT_LT(said.share, 0.01) << said.describe() << "\n" << road.output();
        band = said.shown;

        // The message comes once the import has ended, the document handed to the library.
        QSet<QString> added;
        const bool settled = windowtest::waitFor(
            [&] {
                added = documentsOnDisk(road.root()) - before;
                return added.size() == (row.imported ? 1 : 0);
            },
            row.imported ? 20000 : 2000);
        EXPECT_TRUE(settled) << added.size() << " new documents";
        for (const QString &id : documentsOnDisk(road.root()))
            EXPECT_FALSE(emptyOnDisk(road.root(), id))
                << "empty document "
                << metadataOnDisk(road.root(), id).value("visibleName").toString().toStdString();
    }
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

// A named pipe handed over by a second start, as a file manager hands a file: reading it
// waits for a writer that never comes, and the import held the queue for good, its lock left
// in the library and the window silent. It is refused in the window, and the next file
// handed over is imported.
TEST_F(RoadImport, APipeHandedOverIsRefusedInTheWindowAndTheNextFileIsImported)
{
    const qztest::TempDir files;
    const QString pipe = files.path() + QStringLiteral("/fifo.pdf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString pdf = files.writeFile(QStringLiteral("after.pdf"), pdftest::simpleDocument());

    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    const auto handOver = [&](const QString &path) {
        ProgramRun second(home.path(), QProcessEnvironment(), {path});
        EXPECT_EQ(second.waitForExit(30000), 0) << second.output().toStdString();
    };
    handOver(pipe);
    const auto said = bandWhenShown(road, QStringLiteral("road-import-pipe.png"), QImage());
    EXPECT_LT(said.share, 0.01) << said.describe() << "\n" << road.output();

    const QSet<QString> before = documentsOnDisk(road.root());
    handOver(pdf);
    EXPECT_TRUE(windowtest::waitFor(
        [&] { return documentsOnDisk(road.root()).size() == before.size() + 1; }, 30000))
        << road.output();
    EXPECT_TRUE(windowtest::waitFor([&] { return filesOfNoEntry(road.root()).isEmpty(); }, 10000))
        << filesOfNoEntry(road.root()).join(u' ').toStdString();
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

// A file handed over whose name is not UTF-8, a Latin-1 "Café" as older systems and archives
// name files: a QString of its name names no file, and the import said "the file is no longer
// there". It is taken by its bytes, as the file system names it.
TEST_F(RoadImport, AFileHandedOverWhoseNameIsNotUtf8IsImported)
{
    const qztest::TempDir files;
    const QByteArray prefix = QFile::encodeName(files.path());
    const QByteArray contents = pdftest::simpleDocument(3);
    {
        QFile file;
        const int fd = ::open((prefix + "/Caf\xe9-latin1.pdf").constData(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_TRUE(file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        ASSERT_EQ(file.write(contents), contents.size());
    }
    // QProcess hands its arguments over as UTF-8: the shell makes the name's bytes.
    const Launch launch {QStringLiteral("/bin/sh"),
                         {QStringLiteral("-c"),
                          QStringLiteral("exec \"$0\" \"$1$(printf '/Caf\\351-latin1.pdf')\""),
                          QStringLiteral(QZ_CORVANTINE_PROGRAM), QFile::decodeName(prefix)},
                         false,
                         {}};

    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    ProgramRun second(launch, home.path(), QProcessEnvironment());
    EXPECT_EQ(second.waitForExit(30000), 0) << second.output().toStdString();
    EXPECT_TRUE(windowtest::waitFor(
        [&] {
            for (const QString &id : documentsOnDisk(road.root())) {
                if (metadataOnDisk(road.root(), id).value("visibleName").toString()
                    == QStringLiteral("Caf\uFFFD-latin1"))
                    return true;
            }
            return false;
        },
        60000))
        << road.output();
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

// A refused file whose name is longer than the window is wide: the message wraps inside the
// bar, which grows upwards to hold its lines, and none of it runs past the window's edges or
// over the sidebar, which the picture's band takes in from the window's left edge.
TEST_F(RoadImport, AMessageLongerThanTheBarWrapsInsideIt)
{
    const qztest::TempDir files;
    QString name;
    for (int i = 0; name.size() < 230; ++i)
        name += QStringLiteral("Quarterly-harbour-ledger-%1-").arg(i);
    name += QStringLiteral("end.pdf");
    const QString path = files.writeFile(name, QByteArray("Shopping: eggs, flour, milk.\n"));

    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    road.importByPath(path);
    const QRect band(0, kRoadNotificationBand.top() - 120, kRoadNotificationBand.right() + 1,
                     kRoadNotificationBand.height() + 120);
    // Text may cross the whole bar: its left end at its foot is clear of any.
    const QPoint inBar(kRoadNotificationBand.left() + 4, kRoadNotificationBand.bottom() - 4);
    const auto said
        = bandWhenShown(road, QStringLiteral("road-import-long-name.png"), QImage(), band, inBar);
    EXPECT_LT(said.share, 0.01) << said.describe() << "\n" << road.output();
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

struct QuitRow
{
    const char *name;
    QString fileName;
    std::function<QByteArray()> contents;
    // A file of the library whose name ends so once the import is under way.
    QString underWay;
    // The message bar once the import is refused, if it is refused before the end comes.
    const char *refusedBand;
    // SIGKILL, as a crash or a power cut ends the program, instead of SIGTERM.
    bool kill;
};

// A PDF whose every page lookup walks thousands of levels down held its import for minutes,
// and quitting waited for it; so did the first page of a PDF whose images take minutes to
// draw, and a kill during it kept the document, whose first page the next start drew again.
// The program must end on SIGTERM within a few seconds, leave nothing of the import, and give
// the next start its window.
TEST_F(RoadImport, QuittingOrAKillDuringALongImportKeepsNothingOfItAndTheNextStartShowsItsWindow)
{
    const std::vector<QuitRow> rows {
        {"quit during a PDF nested 20,000 levels deep", QStringLiteral("deep.pdf"),
         [] { return pdftest::nestedPagesDocument(20000, true); }, QStringLiteral(".pdf"),
         "road-import-pdf-nested-deep.png", false},
        {"quit while the first page of a slow PDF is drawn", QStringLiteral("slow.pdf"),
         slowFirstPage, QStringLiteral(".content"), nullptr, false},
        {"kill while the first page of a slow PDF is drawn", QStringLiteral("slow.pdf"),
         slowFirstPage, QStringLiteral(".content"), nullptr, true},
    };
    for (const QuitRow &row : rows) {
        SCOPED_TRACE(row.name);
        const qztest::TempDir files;
        const QString path = files.writeFile(row.fileName, row.contents());
        {
            RoadSession road(x, home.path());
            ASSERT_TRUE(road.start());
            ASSERT_TRUE(road.pair());
            const QImage refused = row.refusedBand ? roadReference(row.refusedBand) : QImage();
            road.importByPath(path);
            // Under way once its file is in the library, or over once the bar says why.
            ASSERT_TRUE(windowtest::waitFor(
                [&] {
                    return !QDir(road.root()).entryList({u'*' + row.underWay}).isEmpty()
                        || (!refused.isNull()
                            && differingShare(grabWindow(road.window).copy(kRoadNotificationBand),
                                              refused)
                                < 0.01);
                },
                60000))
                << road.output();
            if (row.kill)
                EXPECT_TRUE(road.killProgram()) << road.output();
            else
                EXPECT_EQ(road.terminate(), 0) << road.output();
        }
        RoadSession next(x, home.path());
        ASSERT_TRUE(next.start());
        ASSERT_TRUE(QDir(next.root()).exists()) << next.root().toStdString();
        EXPECT_TRUE(
            windowtest::waitFor([&] { return filesOfNoEntry(next.root()).isEmpty(); }, 30000))
            << filesOfNoEntry(next.root()).join(u' ').toStdString();
        EXPECT_TRUE(documentsOnDisk(next.root()).isEmpty())
            << QStringList(documentsOnDisk(next.root()).values()).join(u' ').toStdString();
        EXPECT_EQ(next.terminate(), 0) << next.output();
    }
}

// A book whose second chapter nests a hundred thousand divisions, closed or never closed,
// held its import for over ten minutes inside one call of Qt's layout: the files handed over
// behind it waited, a restart lost them, and SIGTERM left the process running on. Each book
// is shown and the PDF behind it imported within a minute, in less memory than the bound;
// SIGTERM right after the next hand-over ends the program within 5 seconds, and the next
// start imports what had not been, once.
TEST_F(RoadImport, BooksNestedFarDeeperThanBrowsersBuildAreShownAndWhatWaitsBehindIsKept)
{
    // Far above what the program holds with a few small documents, far below what the
    // chapter's layout took.
    constexpr qint64 kMemoryBound = qint64(2) << 30;
    constexpr int kEndBoundMs = 5000;
    const qztest::TempDir files;
    const QString pdf = files.writeFile(QStringLiteral("behind.pdf"), pdftest::simpleDocument());
    struct DeepRow
    {
        const char *name;
        QByteArray chapter;
    };
    const std::vector<DeepRow> rows {
        {"divisions closed", nestedDivisions(true)},
        {"divisions never closed", nestedDivisions(false)},
    };
    for (const DeepRow &row : rows) {
        SCOPED_TRACE(row.name);
        const QString book = files.makeDir(QLatin1String(row.name)) + QStringLiteral("/deep.epub");
        ASSERT_TRUE(
            epubtest::Book::simple({"<p>The first chapter.</p>", row.chapter}).writeZip(book));
        const auto handOver = [&] {
            ProgramRun second(home.path(), QProcessEnvironment(), {book, pdf});
            EXPECT_EQ(second.waitForExit(30000), 0) << second.output().toStdString();
        };
        QSet<QString> before;
        {
            RoadSession road(x, home.path());
            ASSERT_TRUE(road.start());
            ASSERT_TRUE(road.pair());
            before = documentsOnDisk(road.root());
            handOver();
            // Each with its pages once it is in the library.
            QSet<QString> added;
            EXPECT_TRUE(windowtest::waitFor(
                [&] {
                    added = documentsOnDisk(road.root()) - before;
                    return added.size() == 2
                        && std::none_of(added.begin(), added.end(), [&](const QString &id) {
                               return emptyOnDisk(road.root(), id);
                           });
                },
                60000))
                << added.size() << " new documents\n"
                << road.output();
            for (const QString &id : added) {
                EXPECT_FALSE(emptyOnDisk(road.root(), id))
                    << metadataOnDisk(road.root(), id).value("visibleName").toString().toStdString()
                    << " " << qztest::readFile(road.root() + u'/' + id + ".content").toStdString();
            }
            const qint64 peak = road.peakMemoryBytes();
            EXPECT_GT(peak, 0);
            EXPECT_LT(peak, kMemoryBound);

            handOver();
            QElapsedTimer ending;
            ending.start();
            EXPECT_EQ(road.terminate(), 0) << road.output();
            EXPECT_LT(ending.elapsed(), kEndBoundMs) << road.output();
        }
        RoadSession next(x, home.path());
        ASSERT_TRUE(next.start());
        EXPECT_TRUE(windowtest::waitFor(
            [&] { return documentsOnDisk(next.root()).size() == before.size() + 4; }, 60000))
            << documentsOnDisk(next.root()).size() - before.size() << " new documents\n"
            << next.output();
        EXPECT_TRUE(
            windowtest::waitFor([&] { return filesOfNoEntry(next.root()).isEmpty(); }, 30000))
            << filesOfNoEntry(next.root()).join(u' ').toStdString();
        // Nothing was taken a third time meanwhile.
        EXPECT_EQ(documentsOnDisk(next.root()).size(), before.size() + 4);
        EXPECT_EQ(next.terminate(), 0) << next.output();
    }
}

// Files whose shape held the program: a book nested without end (both forms), a book of one
// chapter of 2 MB, a kilobyte's picture that claims 100,000 by 100,000 pixels, a page whose
// content is gigabytes of compressed blanks, a PDF of 100,000 pages and a book whose second
// chapter is encrypted. Each is handed over as a file manager hands it, a plain PDF right
// behind it: each import ends within the bound, the plain PDF is imported and pictured, and
// the program holds less memory than the bound meanwhile; SIGTERM while the shape is
// imported again ends the program within 5 s.
TEST_F(RoadImport, FilesOfEveryShapeThatHeldTheProgramAreTakenInTurnAndHoldNeitherQueueNorQuit)
{
    // What a person waits for a file at most, and the memory of a program with a document of
    // 100,000 pages open and searched (in a sanitizer build too): far below what these files
    // took (minutes; 3 GB for the picture, 2.5 GB for the search).
    constexpr int kImportBoundMs = 120000;
    constexpr qint64 kMemoryBound = qint64(2) << 30;
    constexpr int kEndBoundMs = 5000;
    const qztest::TempDir files;
    const epubtest::LongChapterBook longBook = epubtest::longChapterBook(2000498);
    ASSERT_FALSE(longBook.book.files.isEmpty()) << "the packaging guide is not installed";
    struct ShapeRow
    {
        const char *name;
        QString fileName;
        std::function<QByteArray(const QString &)> contents;
        // What a person then does with it, once the plain PDF is imported.
        std::function<void(RoadSession &, const QString &home)> then = nullptr;
    };
    // A document of 100,000 pages opened and searched took a gigabyte, which its worker kept
    // after it was closed: the worker ends once it is closed.
    const auto searchAndClose = [this](RoadSession &road, const QString &home) {
        ASSERT_TRUE(road.open(kSecondCell, QStringLiteral("many")));
        const QString id = roadsteps::storedEntryId(home, QStringLiteral("many"));
        const QImage opened = waitForSteady(road.window, 1000);
        // Ctrl+F rather than a click: the bar's buttons move left once the page counter shows
        // "1 of 100000", so a fixed place hit the search button only while the count was
        // still unknown, and the page overview's button once it was known.
        x.pressChord({XK_Control_L}, XK_f);
        const QImage bar = waitForChange(road.window, opened, 0.0005, 10000);
        ASSERT_FALSE(bar.isNull()) << "no search bar";
        x.type(QStringLiteral("Page"));
        ASSERT_FALSE(waitForChange(road.window, bar, 0.00005, 10000).isNull())
            << "the search field took no text";
        const QImage typed = waitForSteady(road.window, 500);
        x.pressReturn();
        // The search goes on through the pages, each a hit, which the window may be too busy
        // with to show them at once: it is closed while the search runs, at its first hit if
        // one shows by then.
        const bool shown = !waitForChange(road.window, typed, 0.0002, 10000).isNull();
        std::cout << "[ search   ] a hit " << (shown ? "showed" : "did not show yet")
                  << " before the document was closed" << std::endl;
        ASSERT_TRUE(road.closeDocument()) << road.output();
        const auto workers = [&](const char *state) {
            return QString::fromStdString(road.output())
                .count(QStringLiteral("worker on %1 now %2").arg(id, QLatin1String(state)));
        };
        EXPECT_TRUE(windowtest::waitFor(
            [&] { return workers("running") > 0 && workers("exiting") == workers("running"); },
            30000))
            << workers("running") << " workers started, " << workers("exiting") << " ended";
    };
    const std::vector<ShapeRow> rows {
        {"book nested 100,000 divisions deep, closed", QStringLiteral("deep.epub"),
         [](const QString &folder) {
             return bookOfChapters(folder, {"<p>The first chapter.</p>", nestedDivisions(true)});
         }},
        {"book nested 100,000 divisions deep, never closed", QStringLiteral("open.epub"),
         [](const QString &folder) {
             return bookOfChapters(folder, {"<p>The first chapter.</p>", nestedDivisions(false)});
         }},
        {"book of one chapter of 2 MB", QStringLiteral("long.epub"),
         [&](const QString &folder) {
             return zipped(longBook.book, folder + QStringLiteral("/long.epub"));
         }},
        {"JPEG 2000 picture claiming 100,000 by 100,000 pixels", QStringLiteral("claims.pdf"),
         [](const QString &) {
             return pdftest::claimingPictureDocument(
                 {100000, 100000, 3, pdftest::ClaimingPicture::Jp2});
         }},
        {"page of 32 GB of compressed blanks", QStringLiteral("blanks.pdf"),
         [](const QString &) { return pdftest::blankContentDocument(qint64(1) << 35); }},
        {"PDF of 100,000 pages", QStringLiteral("many.pdf"),
         [](const QString &) { return pdftest::simpleDocument(100000); }, searchAndClose},
        {"book with an encrypted chapter", QStringLiteral("sealed.epub"), bookWithEncryptedChapter},
    };
    QElapsedTimer whole;
    whole.start();
    for (const ShapeRow &row : rows) {
        SCOPED_TRACE(row.name);
        const QString folder = files.makeDir(QLatin1String(row.name));
        const QString shape
            = files.writeFile(QLatin1String(row.name) + u'/' + row.fileName, row.contents(folder));
        const QString plain = files.writeFile(
            QLatin1String(row.name) + QStringLiteral("/Tide table.pdf"), windowtest::boxedPdf());
        const qztest::TempDir rowHome;
        RoadSession road(x, rowHome.path());
        ASSERT_TRUE(road.start());
        ASSERT_TRUE(road.pair());
        const auto handOver = [&](const QStringList &paths) {
            ProgramRun second(rowHome.path(), QProcessEnvironment(), paths);
            EXPECT_EQ(second.waitForExit(30000), 0) << second.output().toStdString();
        };
        QElapsedTimer clock;
        clock.start();
        handOver({shape, plain});
        // The plain PDF is imported once the shape's import has ended, refused or not.
        EXPECT_TRUE(windowtest::waitFor(
            [&] { return roadsteps::picturedEntry(rowHome.path(), QStringLiteral("Tide table")); },
            kImportBoundMs))
            << road.output();
        const qint64 imported = clock.elapsed();
        EXPECT_LT(imported, kImportBoundMs);
        for (const QString &id : documentsOnDisk(road.root()))
            EXPECT_FALSE(emptyOnDisk(road.root(), id))
                << "empty document "
                << metadataOnDisk(road.root(), id).value("visibleName").toString().toStdString();
        if (row.then)
            row.then(road, rowHome.path());
        const qint64 peak = road.peakMemoryBytes();
        EXPECT_GT(peak, 0);
        EXPECT_LT(peak, kMemoryBound);

        // Once more, and SIGTERM while its copy is in the library.
        const QString suffix = u'*' + row.fileName.section(u'.', -1);
        const auto sources = [&] { return QDir(road.root()).entryList({suffix}).size(); };
        const qsizetype before = sources();
        handOver({shape});
        EXPECT_TRUE(windowtest::waitFor([&] { return sources() > before; }, 60000))
            << road.output();
        clock.restart();
        EXPECT_EQ(road.terminate(), 0) << road.output();
        const qint64 ended = clock.elapsed();
        EXPECT_LT(ended, kEndBoundMs) << road.output();
        std::cout << "[ shape    ] " << row.name << ": imported with the PDF behind it in "
                  << imported << " ms, at most " << peak / (1 << 20) << " MiB; SIGTERM ended in "
                  << ended << " ms" << std::endl;
    }
    std::cout << "[ shapes   ] all in " << whole.elapsed() << " ms" << std::endl;
}

// Four images of 60,000 by 60,000 pixels of 16-bit CMYK, 28.8 GB of samples each in a file of
// some 300 KB, held the import's first page for minutes: it is drawn without them, at once.
// A JPEG 2000 picture of a kilobyte that claims 100,000 by 100,000 pixels took gigabytes and
// its page's words with it: its page shows the words and says that the picture is too large.
TEST_F(RoadImport, APdfWhoseImagesInflateToGigabytesIsImportedWithinABound)
{
    const qztest::TempDir files;
    const QString path
        = files.writeFile(QStringLiteral("huge.pdf"),
                          pdftest::inflatingImagesDocument(std::vector<pdftest::InflatingImage>(
                              4, {60000, 60000, pdftest::InflatingImage::Cmyk16})));
    const QString claiming = files.writeFile(
        QStringLiteral("Harbour chart.pdf"),
        pdftest::claimingPictureDocument({100000, 100000, 3, pdftest::ClaimingPicture::Jp2}));
    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    road.importByPath(path);
    // Its first page's picture is the import's last step.
    const auto thumbnailed = [&](const QString &id) {
        const QStringList pages = pagesOnDisk(road.root(), id);
        return !pages.isEmpty()
            && QFile::exists(road.root() + QLatin1Char('/') + id + QStringLiteral(".thumbnails/")
                             + pages.first() + QStringLiteral(".png"));
    };
    EXPECT_TRUE(windowtest::waitFor(
        [&] {
            for (const QString &id : documentsOnDisk(road.root())) {
                if (thumbnailed(id))
                    return true;
            }
            return false;
        },
        60000))
        << road.output();

    const qint64 program = road.program().programId();
    ASSERT_GT(program, 0);
    const bool peakReset = qztest::resetPeakResident(program);
    const qint64 residentBefore = qztest::processStatusKiB(program, "VmRSS").value_or(0);
    const QString name = QStringLiteral("Harbour chart");
    road.importByPath(claiming);
    QString id;
    ASSERT_TRUE(windowtest::waitFor(
        [&] {
            return !(id = roadsteps::storedEntryId(home.path(), name)).isEmpty() && thumbnailed(id);
        },
        60000))
        << road.output();
    ASSERT_TRUE(road.open(kFirstCell, name));
    // The words and the line where the picture lies.
    const ReferenceComparison shown
        = compareRegionWhenShown(road.window, QRect(140, 200, 920, 510),
                                 QStringLiteral("road-picture-too-large.png"), 30000);
    EXPECT_LT(shown.share, 0.01) << shown.describe();
    if (peakReset) {
        // Drawing and reading a page takes tens of megabytes; the picture took gigabytes.
        const qint64 grown
            = qztest::processStatusKiB(program, "VmHWM").value_or(0) - residentBefore;
        EXPECT_LT(grown, 500 * 1024) << "the program grew by " << grown / 1024 << " MiB";
        std::cout << "[ memory   ] importing and opening the file took " << grown / 1024 << " MiB"
                  << std::endl;
    }
    ASSERT_TRUE(road.closeDocument()) << road.output();
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

} // namespace
