// Two devices end equal after a sync, through the program that tools/run started in two
// homes that share one local cloud: a library of 200 documents (notebooks of both formats
// and PDFs, as an older library holds them) in the first home's folder goes up, comes down
// in the second, and once both programs have settled (their grids drawn, every sync ended,
// one document read in the first) the two library folders hold the same files byte for
// byte, except each device's own ones (README, "Two devices on one machine"). Nobody edited
// a document, so none has a new "lastModified".

#include "road-sync.h"

#include "pdf-builder.h"

#include "testsupport/library-files.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace windowtest;

constexpr int kDocuments = 200;

// Size and time of every file, the device's own ones too: what changes while a program works.
QString folderState(const QString &root)
{
    QString state;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        state += info.filePath() + QString::number(info.size())
            + QString::number(info.lastModified().toMSecsSinceEpoch()) + u'\n';
    }
    return state;
}

// The lines of one text that the other lacks.
std::string linesMissingFrom(const QByteArray &text, const QByteArray &other)
{
    std::string missing;
    const QList<QByteArray> others = other.split('\n');
    for (const QByteArray &line : text.split('\n')) {
        if (!others.contains(line))
            missing += "  " + line.trimmed().toStdString() + "\n";
    }
    return missing;
}

// The paths in which two libraries differ, at most a few of them with the lines that differ.
std::string describeDifferences(const std::map<QString, QByteArray> &first,
                                const std::map<QString, QByteArray> &second)
{
    std::string text;
    int count = 0;
    const auto note = [&](const QString &path, const char *what, const QByteArray &a,
                          const QByteArray &b) {
        if (count++ >= 12)
            return;
        text += path.toStdString() + ": " + what + "\n";
        if (path.endsWith(u".content") || path.endsWith(u".metadata")
            || path.endsWith(u".pagedata"))
            text += " first:\n" + linesMissingFrom(a, b) + " second:\n" + linesMissingFrom(b, a);
    };
    for (const auto &[path, bytes] : first) {
        const auto other = second.find(path);
        if (other == second.end())
            note(path, "only in the first", bytes, {});
        else if (other->second != bytes)
            note(path, "differs", bytes, other->second);
    }
    for (const auto &[path, bytes] : second) {
        if (first.count(path) == 0)
            note(path, "only in the second", {}, bytes);
    }
    return std::to_string(count) + " file(s) differ\n" + text;
}

// A PDF of the given number of pages, each naming its report and itself.
QByteArray numberedPdf(int report, int pages)
{
    pdftest::PdfBuilder pdf;
    for (int page = 0; page < pages; ++page) {
        pdftest::PageContent content;
        content.content = pdftest::textAt(72, 760, 28,
                                          "Report " + QByteArray::number(report) + ", page "
                                              + QByteArray::number(page + 1))
            + pdftest::filledRect(QRectF(72, 400 + 60 * page, 300, 120), Qt::black);
        pdf.addPage(content);
    }
    return pdf.build();
}

// Notebooks of the older and the current format and PDFs, each with its own time, oldest
// first. Returns id to "lastModified".
std::map<QString, QString> placeLibrary(const QString &root)
{
    std::map<QString, QString> times;
    for (int n = 0; n < kDocuments; ++n) {
        const qint64 time = 1700000000000 + qint64(n) * 60000;
        StoredDocument document;
        document.name = QStringLiteral("Document %1").arg(n, 3, 10, QChar(u'0'));
        document.lastModified = time;
        if (n % 2 == 0) {
            document.formatVersion = n % 4 == 0 ? 1 : 2;
            document.pageCount = 1 + n % 3;
            storeDocument(root, document);
        } else {
            QDir().mkpath(root);
            writeJson(root + u'/' + document.id + QStringLiteral(".metadata"),
                      {{"type", "DocumentType"},
                       {"visibleName", document.name},
                       {"parent", ""},
                       {"lastModified", QString::number(time)}});
            // The page list of the older format, one page of it for each page of the PDF.
            const int pages = 1 + n % 3;
            QJsonArray ids;
            for (int page = 0; page < pages; ++page)
                ids.append(QUuid::createUuid().toString(QUuid::WithoutBraces));
            writeJson(
                root + u'/' + document.id + QStringLiteral(".content"),
                {{"fileType", "pdf"}, {"formatVersion", 1}, {"pages", ids}, {"pageCount", pages}});
            QFile pdf(root + u'/' + document.id + QStringLiteral(".pdf"));
            EXPECT_TRUE(pdf.open(QIODevice::WriteOnly));
            pdf.write(numberedPdf(n, pages));
        }
        times[document.id] = QString::number(time);
    }
    return times;
}

size_t entriesOnDisk(const QString &root)
{
    return size_t(QDir(root).entryList({QStringLiteral("*.metadata")}, QDir::Files).size());
}

// The last run the log tells of ended, and it ended well.
bool lastRunSucceeded(RoadSession &session)
{
    const std::string output = session.output();
    const size_t last = output.rfind("Got sync status: ");
    return last != std::string::npos && output.compare(last, 24, "Got sync status: Success") == 0;
}

TEST_F(RoadSync, TwoLibrariesEndEqualFileForFileAfterTwoHundredDocumentsSynced)
{
    ASSERT_TRUE(x.isReady()) << "no X test extension";
    ASSERT_TRUE(startCloud());
    // The first home is paired once with its library still empty; the library is in its
    // folder at the program's next start, as a library from an older computer would be.
    {
        RoadSession first(x, firstHome.path(), shared);
        ASSERT_TRUE(first.start());
        ASSERT_TRUE(first.pair());
        EXPECT_EQ(first.quit(), 0) << first.output();
    }
    const QString firstRoot = libraryRoot(firstHome.path());
    const std::map<QString, QString> times = placeLibrary(firstRoot);
    ASSERT_FALSE(HasFailure());

    RoadSession second(x, secondHome.path(), shared);
    ASSERT_TRUE(startTellingRuns(second));
    RoadSession first(x, firstHome.path(), shared);
    first.setEnvironment(QStringLiteral("QT_LOGGING_RULES"),
                         QStringLiteral("qz.network.document.sync.debug=true"));
    ASSERT_TRUE(first.start());
    const QString secondRoot = second.root();
    ASSERT_TRUE(
        windowtest::waitFor([&] { return entriesOnDisk(secondRoot) == kDocuments; }, 180000))
        << "documents in the second library: " << entriesOnDisk(secondRoot) << "\n--- first:\n"
        << first.output() << "\n--- second:\n"
        << second.output();

    // Settled: both programs' last runs ended well and neither folder changed for a while.
    const auto settle = [&] {
        QString state;
        QElapsedTimer still;
        still.start();
        return windowtest::waitFor(
            [&] {
                const QString now = folderState(firstRoot) + folderState(secondRoot);
                if (now != state || !lastRunSucceeded(first) || !lastRunSucceeded(second)) {
                    state = now;
                    still.restart();
                }
                return still.elapsed() > 8000;
            },
            180000);
    };
    ASSERT_TRUE(settle()) << "--- first:\n"
                          << first.output() << "\n--- second:\n"
                          << second.output();
    // The newest document read in the first program, whose window is in front: where its
    // reader was goes to the second.
    const QString newest = QStringLiteral("Document %1").arg(kDocuments - 1);
    ASSERT_TRUE(first.open(kFirstCell, newest)) << first.output();
    ASSERT_TRUE(first.closeDocument()) << first.output();
    ASSERT_TRUE(settle()) << "--- first:\n"
                          << first.output() << "\n--- second:\n"
                          << second.output();

    const std::map<QString, QByteArray> firstFiles = qztest::syncedLibraryFiles(firstRoot);
    const std::map<QString, QByteArray> secondFiles = qztest::syncedLibraryFiles(secondRoot);
    // Each document's metadata and content, and the PDFs of half of them.
    EXPECT_GE(firstFiles.size(), size_t(2 * kDocuments + kDocuments / 2));
    EXPECT_TRUE(firstFiles == secondFiles) << describeDifferences(firstFiles, secondFiles);
    // Drawing the grids and reading a document wrote no document's time.
    int touched = 0;
    for (const auto &[id, time] : times) {
        for (const QString &root : {firstRoot, secondRoot}) {
            if (metadataOnDisk(root, id).value("lastModified").toString() != time)
                ++touched;
        }
    }
    EXPECT_EQ(touched, 0);
    EXPECT_EQ(first.quit(), 0) << first.output();
    EXPECT_EQ(second.quit(), 0) << second.output();
}

} // namespace
