// A person's roads with PDFs from elsewhere, on the program that tools/run started: words
// typed and strokes drawn on a page are in the page's PDF export with every word of the file,
// a stroke on a page of odd boxes under a stamp is exported where it was drawn, on top, and a
// file locked by a password opens with the right one, asks again after a wrong one and stays
// as it was; a link clicked on a page turns to the page it names.

#include "road-page-steps.h"
#include "road-pdf.h"
#include "road-steps.h"

#include "pdf-test-files.h"

#include "testsupport/pdf-words.h"
#include "testsupport/program-output.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>

namespace {

using namespace windowtest;

class RoadPdf : public RoadHome
{ };

// A band across the upper part of the page that the editor shows first, where a page too
// complex to show says so.
const QRect kTooComplexPageBand(40, 400, 1190, 260);

QByteArray roadPdfFileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The PDF that a documentation package ships in its folder, by whatever name it has.
QString firstPdfIn(const QString &folder)
{
    const QStringList pdfs = QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    return pdfs.isEmpty() ? folder + QStringLiteral("/(no PDF)")
                          : QDir(folder).filePath(pdfs.first());
}

// Hands the file to the program; the id of the entry its import made under that name, empty
// (with a failure) when none came within a minute.
QString importedEntryId(RoadSession &road, const QString &home, const QString &path,
                        const QString &name)
{
    road.importByPath(path);
    QString id;
    if (!windowtest::waitFor([&] { return !(id = roadsteps::storedEntryId(home, name)).isEmpty(); },
                             60000))
        ADD_FAILURE() << "no entry " << name.toStdString() << "\n" << road.output();
    return id;
}

struct RoadPdfWord
{
    QString text;
    QRectF box;
};

// The words of a page of the PDF with their boxes, in points from the page's top left.
QList<RoadPdfWord> roadPdfWords(const QString &pdf, int page)
{
    const QString number = QString::number(page);
    const QString boxes
        = qztest::programOutput(QStringLiteral("pdftotext"),
                                {QStringLiteral("-bbox"), QStringLiteral("-f"), number,
                                 QStringLiteral("-l"), number, pdf, QStringLiteral("-")});
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re"));
    QList<RoadPdfWord> words;
    for (const QRegularExpressionMatch &match : word.globalMatch(boxes)) {
        const QPointF from(match.captured(1).toDouble(), match.captured(2).toDouble());
        const QPointF to(match.captured(3).toDouble(), match.captured(4).toDouble());
        words.append({match.captured(5), QRectF(from, to)});
    }
    return words;
}

// The typed words that lie on one of the page's own: none when typing kept off its text.
QStringList typedOverPageWords(const QList<RoadPdfWord> &words, const QStringList &typed)
{
    QStringList over;
    for (const RoadPdfWord &mine : words) {
        if (!typed.contains(mine.text))
            continue;
        for (const RoadPdfWord &theirs : words) {
            if (!typed.contains(theirs.text) && mine.box.intersects(theirs.box))
                over.append(mine.text + QStringLiteral(" over ") + theirs.text);
        }
    }
    return over;
}

// Real files of other producers, one of them cut to some of its pages by a common rewriting
// tool (which leaves entries of the file that lead nowhere), and a page and a slide this
// project's test writer makes: each imported, written on, closed and exported.
TEST_F(RoadPdf, TypedTextAndAStrokeOnPdfsOfSeveralProducersAreInTheirPdfExport)
{
    const QString libtasn1 = QStringLiteral("/usr/share/doc/libtasn1-doc/libtasn1.pdf");
    const QString cut = home.filePath(QStringLiteral("libtasn1 cut.pdf"));
    const QString made
        = qztest::programOutput(QStringLiteral("qpdf"),
                                {libtasn1, QStringLiteral("--pages"), QStringLiteral("."),
                                 QStringLiteral("1-8"), QStringLiteral("--"), cut});
    ASSERT_TRUE(QFileInfo::exists(cut)) << made.toStdString();
    const struct
    {
        const char *name;
        QString path;
    } files[] = {
        {"libtasn1", libtasn1},
        {"libtasn1 cut to pages", cut},
        {"shared-mime-info", firstPdfIn(QStringLiteral("/usr/share/doc/shared-mime-info"))},
        {"Tide table", home.writeFile(QStringLiteral("Tide table.pdf"), boxedPdf())},
        {"slide", home.writeFile(QStringLiteral("Harbour slides.pdf"), slidePdf())},
    };
    const QString typed = QStringLiteral("Quillwort");
    for (const auto &file : files) {
        SCOPED_TRACE(file.name);
        ASSERT_TRUE(QFileInfo::exists(file.path)) << file.path.toStdString();
        // A home of its own: the new document is the first card.
        const qztest::TempDir fileHome;
        RoadSession road(x, fileHome.path());
        ASSERT_TRUE(road.start());
        ASSERT_TRUE(road.pair());
        const QDir documents(fileHome.filePath(QStringLiteral("Documents")));
        road.importByPath(file.path);
        // An import takes the file's name.
        const QString name = QFileInfo(file.path).completeBaseName();
        QString id;
        ASSERT_TRUE(windowtest::waitFor(
            [&] { return !(id = roadsteps::storedEntryId(fileHome.path(), name)).isEmpty(); },
            60000))
            << road.output();
        ASSERT_TRUE(road.open(kFirstCell, name));
        // The first page has the keyboard: the word goes onto it as typed text.
        x.type(typed);
        ASSERT_TRUE(road.drawStroke()) << road.output();
        ASSERT_TRUE(road.closeDocument()) << road.output();
        ASSERT_TRUE(
            windowtest::waitFor([&] { return documentStrokesOnDisk(road.root(), id) == 1; }, 30000))
            << road.output();

        const QString exported
            = exportFirstCard(x, road, documents.path(), kPdfFormatRow, QStringLiteral(".pdf"));
        ASSERT_FALSE(exported.isEmpty());
        // The word is on the first page, drawn and read as text, with the page's own text.
        const QString firstPage = qztest::pdfText(exported, QString(), 1, 1);
        EXPECT_TRUE(firstPage.contains(typed)) << firstPage.left(400).toStdString();
        // Drawn where the page showed it: the typed text's first line starts left of the
        // page's middle, off the page's own text.
        const QString boxes = qztest::programOutput(
            QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
             QStringLiteral("-l"), QStringLiteral("1"), exported, QStringLiteral("-")});
        const QRegularExpressionMatch page
            = QRegularExpression(QStringLiteral(R"re(<page width="([0-9.]+)")re")).match(boxes);
        const QRegularExpressionMatch word
            = QRegularExpression(
                  QStringLiteral(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>)re") + typed)
                  .match(boxes);
        ASSERT_TRUE(page.hasMatch() && word.hasMatch()) << boxes.left(600).toStdString();
        const double left = word.captured(1).toDouble();
        const double pageWidth = page.captured(1).toDouble();
        // Inside the page's margin, on a slide too, whose column ran from its left edge.
        EXPECT_GT(left, pageWidth * 0.05);
        EXPECT_LT(left, pageWidth / 2);
        EXPECT_GT(word.captured(2).toDouble(), 0);
        const QStringList over = typedOverPageWords(roadPdfWords(exported, 1), {typed});
        EXPECT_TRUE(over.isEmpty()) << over.join(u',').toStdString();
        // Every word of the file is kept, and the typed word is added.
        const QSet<QString> source = qztest::distinctWords(qztest::pdfText(file.path));
        const QSet<QString> kept = qztest::distinctWords(qztest::pdfText(exported));
        const QStringList lost = qztest::lostWords(source, kept);
        EXPECT_TRUE(lost.isEmpty()) << lost.size() << " of " << source.size()
                                    << " words lost: " << lost.mid(0, 20).join(u' ').toStdString();
        EXPECT_TRUE(kept.contains(typed));
        std::cout << "[ words    ] " << file.name << ": " << (source.size() - lost.size()) << " of "
                  << source.size() << " distinct words kept" << std::endl;
    }
}

// A page whose text runs over its top third, where typed text used to start: the words typed
// on it go below the page's text, in the window and in the export.
TEST_F(RoadPdf, TypedTextStartsBelowThePagesOwnText)
{
    QByteArray content;
    for (int line = 0; line < 12; ++line)
        content += pdftest::textAt(72, 790 - 16 * line, 12, "Harbour dues are paid at the office");
    pdftest::PdfBuilder pdf;
    pdftest::PageContent page;
    page.content = content;
    pdf.addPage(page);
    const QString path = home.writeFile(QStringLiteral("Harbour notice.pdf"), pdf.build());

    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    const QString name = QStringLiteral("Harbour notice");
    const QString id = importedEntryId(road, home.path(), path, name);
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(road.open(kFirstCell, name));
    x.type(QStringLiteral("Quillwort"));
    x.pressReturn();
    x.type(QStringLiteral("Sedge"));
    ASSERT_TRUE(road.closeDocument()) << road.output();
    const QStringList pages = pagesOnDisk(road.root(), id);
    ASSERT_EQ(pages.size(), 1);
    const QString pagePath = road.root() + QLatin1Char('/') + id + QLatin1Char('/') + pages.first()
        + QStringLiteral(".qz");
    QString stored;
    ASSERT_TRUE(windowtest::waitFor(
        [&] { return (stored = textOnDisk(pagePath)).contains(QStringLiteral("Sedge")); }, 30000))
        << road.output();
    // The lines it was moved down by are the page's lines below its text.
    EXPECT_TRUE(stored.startsWith(u'\n')) << stored.size();

    const QString documents = home.filePath(QStringLiteral("Documents"));
    const QString exported
        = exportFirstCard(x, road, documents, kPdfFormatRow, QStringLiteral(".pdf"));
    ASSERT_FALSE(exported.isEmpty());
    const QList<RoadPdfWord> words = roadPdfWords(exported, 1);
    const QStringList typed {QStringLiteral("Quillwort"), QStringLiteral("Sedge")};
    for (const QString &word : typed) {
        EXPECT_TRUE(std::any_of(words.begin(), words.end(),
                                [&](const RoadPdfWord &w) { return w.text == word; }))
            << word.toStdString() << " is not in the export";
    }
    const QStringList over = typedOverPageWords(words, typed);
    EXPECT_TRUE(over.isEmpty()) << over.join(u',').toStdString();
    EXPECT_EQ(road.quit(), 0) << road.output();
}

// A form page as some producers write it: its media box off the origin inside a larger crop
// box, a content that saves two graphics states and restores neither, the first scaling by a
// tenth, and a pale stamp over the whole page. A stroke drawn on it is exported where the
// window showed it, over the stamp, and the page keeps its size.
TEST_F(RoadPdf, AStrokeOnAnOddlyBoxedStampedPageIsExportedWhereItWasDrawnOnTop)
{
    pdftest::PdfBuilder pdf;
    const int appearance = pdf.addStream("<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] >>",
                                         "1 1 0.7 rg 0 0 612 792 re f\n");
    pdftest::PageContent page;
    page.mediaBox = QRectF(39, 39, 612, 792);
    page.cropBox = QRectF(0, 0, 735, 870);
    page.content = "q 0.1 0 0 0.1 0 0 cm q 10 0 0 10 0 0 cm q 2 0 0 2 0 0 cm Q\n"
        + pdftest::textAt(80, 780, 20, "Harbour permit");
    page.annotations = {pdf.add("<< /Type /Annot /Subtype /Stamp /Rect [39 39 651 831] /F 4 "
                                "/AP << /N "
                                + pdftest::ref(appearance) + " >> >>")};
    pdf.addPage(page);
    const QString path = home.writeFile(QStringLiteral("Harbour permit.pdf"), pdf.build());

    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    const QString name = QStringLiteral("Harbour permit");
    const QString id = importedEntryId(road, home.path(), path, name);
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(road.open(kFirstCell, name));
    ASSERT_TRUE(road.drawStroke()) << road.output();
    ASSERT_TRUE(road.closeDocument()) << road.output();
    const QStringList pages = pagesOnDisk(road.root(), id);
    ASSERT_EQ(pages.size(), 1);
    const QString pagePath = road.root() + QLatin1Char('/') + id + QLatin1Char('/') + pages.first()
        + QStringLiteral(".qz");
    QList<QRectF> strokes;
    ASSERT_TRUE(windowtest::waitFor(
        [&] { return (strokes = roadsteps::storedStrokeBounds(pagePath)).size() == 1; }, 30000))
        << strokes.size() << " strokes\n"
        << road.output();

    const QString documents = home.filePath(QStringLiteral("Documents"));
    const QString exported
        = exportFirstCard(x, road, documents, kPdfFormatRow, QStringLiteral(".pdf"));
    ASSERT_FALSE(exported.isEmpty());
    const QString stem = home.filePath(QStringLiteral("exported-page"));
    qztest::programOutput(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("227"),
                           QStringLiteral("-singlefile"), exported, stem});
    const QImage shown
        = QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shown.isNull());
    // The page the window showed: where the media box and the crop box meet.
    const double unit = 227.0 / 72.0;
    EXPECT_NEAR(shown.width(), 612 * unit, 2);
    EXPECT_NEAR(shown.height(), 792 * unit, 2);
    // Scene x = 0 is the page's middle, y = 0 its top.
    const QRectF stroke = strokes.first();
    const QRectF expected = stroke.translated(612 * unit / 2, 0);
    const QRect ink = roadsteps::darkBox(shown, shown.rect());
    EXPECT_LE(std::abs(ink.left() - expected.left()), 6) << ink.left() << " " << expected.left();
    EXPECT_LE(std::abs(ink.right() + 1 - expected.right()), 6)
        << ink.right() << " " << expected.right();
    EXPECT_LE(std::abs(ink.center().y() - expected.center().y()), 6)
        << ink.center().y() << " " << expected.center().y();
    EXPECT_EQ(road.quit(), 0) << road.output();
}

// A file locked by a password the way common tools lock one (AES-256): a wrong password is
// refused and asked again, the right one opens the file, and the library's copy is unchanged.
// Written on and closed, it exports with the password it was opened with: the export keeps
// the file's lock, its words and the typed ones.
TEST_F(RoadPdf, APasswordPdfOpensWithTheRightPasswordAndAsksAgainAfterAWrongOne)
{
    const QString plain = home.writeFile(QStringLiteral("plain.pdf"), boxedPdf());
    const QString locked = home.filePath(QStringLiteral("Locked tides.pdf"));
    const QString made = lockPdfWithPassword(plain, locked);
    ASSERT_TRUE(QFileInfo::exists(locked)) << made.toStdString();
    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    const QString name = QStringLiteral("Locked tides");
    const QString id = importedEntryId(road, home.path(), locked, name);
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(waitForCard(road.window, kFirstCell));
    const QString stored = road.root() + QLatin1Char('/') + id + QStringLiteral(".pdf");
    ASSERT_TRUE(windowtest::waitFor([&] { return QFileInfo::exists(stored); }, 30000));
    const QByteArray storedHash = roadPdfFileHash(stored);
    EXPECT_EQ(storedHash, roadPdfFileHash(locked));

    // The prompt's words, once asked and once told the password was not correct (the field
    // below them, with its caret, is left out of the pictures).
    const QRect promptWords(414, 362, 442, 74);
    const QImage library = waitForSteady(road.window, 1000);
    x.doubleClick(road.onScreen(kFirstCell));
    const QImage asking = waitForChange(road.window, library, 0.2, 30000);
    ASSERT_FALSE(asking.isNull()) << "no password prompt\n" << road.output();
    const ReferenceComparison asked
        = bandWhenSettled(road, promptWords, QStringLiteral("road-password-asked.png"));
    EXPECT_LT(asked.share, 0.01) << asked.describe();
    x.type(QStringLiteral("wrongpw"));
    x.pressReturn();
    const ReferenceComparison again
        = bandWhenSettled(road, promptWords, QStringLiteral("road-password-refused.png"));
    EXPECT_LT(again.share, 0.01) << again.describe();
    EXPECT_EQ(x.title(road.window.id), QStringLiteral("Corvantine"))
        << "the document opened with a wrong password";

    x.type(QStringLiteral("userpw"));
    x.pressReturn();
    // The document forgets a typed password 30 s after it was given; a worker made after
    // that for the export (the document's own ends when it is closed) has none.
    QElapsedTimer sinceGiven;
    sinceGiven.start();
    ASSERT_TRUE(waitForTitle(x, road.window.id, QStringLiteral("Corvantine - ") + name, 30000))
        << road.output();
    // The page shows, its black box and its line of text where the file has them.
    const ReferenceComparison opened
        = road.compareWhenSettled(QStringLiteral("road-password-opened.png"), 30000);
    EXPECT_LT(opened.share, 0.01) << opened.describe();
    const QString typed = QStringLiteral("Quillwort");
    x.type(typed);
    ASSERT_TRUE(road.drawStroke()) << road.output();
    ASSERT_TRUE(road.closeDocument()) << road.output();
    EXPECT_EQ(roadPdfFileHash(stored), storedHash) << "the stored file changed";
    ASSERT_TRUE(
        windowtest::waitFor([&] { return documentStrokesOnDisk(road.root(), id) == 1; }, 30000))
        << road.output();

    const QString documents = home.filePath(QStringLiteral("Documents"));
    const QString exported
        = exportFirstCard(x, road, documents, kPdfFormatRow, QStringLiteral(".pdf"));
    std::cout << "[ password ] exported within " << sinceGiven.elapsed() << " ms of the password"
              << std::endl;
    ASSERT_FALSE(exported.isEmpty());
    const QString password = QStringLiteral("userpw");
    EXPECT_TRUE(qztest::pdfText(exported).startsWith(QStringLiteral("<pdftotext failed")))
        << "the export lost the file's lock";
    const QSet<QString> kept = qztest::distinctWords(qztest::pdfText(exported, password));
    const QStringList lost = qztest::lostWords(qztest::distinctWords(qztest::pdfText(plain)), kept);
    EXPECT_TRUE(lost.isEmpty()) << lost.join(u' ').toStdString();
    EXPECT_TRUE(kept.contains(typed));
    EXPECT_EQ(road.quit(), 0) << road.output();
    EXPECT_FALSE(road.output().find("userpw") != std::string::npos) << "a password was logged";
}

// Pages that take the engine minutes or more: forms ten wide and twelve deep in 5 KB, and a
// long run of plain operators from a small file. Each is handed to the running program with a
// plain PDF right behind it: both are in the library within the import's bound, the slow one's
// page pictured as too complex to show, and opened, its page says so in the editor too; and
// SIGTERM during such an import ends the program within 5 s, though the editor's worker of
// the slow one is still there to end.
TEST_F(RoadPdf, APdfThatNeverEndsIsShownAsTooComplexAndHoldsNeitherTheQueueNorAQuit)
{
    const struct
    {
        const char *name;
        QByteArray contents;
    } rows[] = {
        {"Nested forms", pdftest::nestedFormsDocument(12, 10)},
        {"Long content", pdftest::longContentDocument(100'000, 5'000)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const qztest::TempDir files;
        const QString slow
            = files.writeFile(QString::fromUtf8(row.name) + QStringLiteral(".pdf"), row.contents);
        const QString plain
            = files.writeFile(QStringLiteral("Tide table.pdf"), windowtest::boxedPdf());
        const QString again = files.writeFile(QStringLiteral("Again.pdf"), row.contents);
        const qztest::TempDir rowHome;
        RoadSession road(x, rowHome.path());
        ASSERT_TRUE(road.start());
        ASSERT_TRUE(road.pair());
        const auto handOver = [&](const QString &path) {
            ProgramRun second(rowHome.path(), QProcessEnvironment(), {path});
            EXPECT_EQ(second.waitForExit(30000), 0) << second.output().toStdString();
        };
        handOver(slow);
        handOver(plain);
        // Both imported and pictured, the plain one though it came second.
        QElapsedTimer clock;
        clock.start();
        const auto pictured
            = [&](const QString &name) { return roadsteps::picturedEntry(rowHome.path(), name); };
        EXPECT_TRUE(
            windowtest::waitFor([&] { return pictured(QStringLiteral("Tide table")); }, 120000))
            << road.output();
        EXPECT_TRUE(
            windowtest::waitFor([&] { return pictured(QString::fromUtf8(row.name)); }, 120000))
            << road.output();
        std::cout << "[ import   ] " << row.name << " and a plain PDF behind it pictured in "
                  << clock.elapsed() << " ms" << std::endl;
        // The slow one's card says why its page shows nothing of it. Which of the two first
        // cards it is depends on which import ended last: it is the one without the box.
        const QImage cards = waitForSteady(road.window, 1000);
        ASSERT_FALSE(cards.isNull());
        const QRect secondThumbnail = kFirstThumbnail.translated(212, 0);
        const QRect slowCard = inkInThumbnail(cards) < inkInThumbnail(cards, secondThumbnail)
            ? kFirstThumbnail
            : secondThumbnail;
        const ReferenceComparison card = compareWithReference(
            cards.copy(slowCard), QStringLiteral("road-pdf-too-complex-card.png"));
        EXPECT_LT(card.share, 0.01) << card.describe();

        // Opened, its page says the same, not a blank white page: the editor's renderer
        // finds the page too complex anew, within the bound of one run, and shows the page
        // from its top, as wide as the view.
        const QString slowName = QString::fromUtf8(row.name);
        ASSERT_TRUE(road.open(slowCard == kFirstThumbnail ? kFirstCell : kSecondCell, slowName));
        // The first run of the page ends at its bound of 10 s, on a loaded machine later.
        EXPECT_TRUE(windowtest::waitFor(
            [&] { return roadsteps::inkIn(grabWindow(road.window), kTooComplexPageBand) > 200; },
            90000))
            << "the page says nothing\n"
            << road.output();
        const ReferenceComparison opened = bandWhenSettled(
            road, kTooComplexPageBand, QStringLiteral("road-pdf-too-complex-page.png"));
        EXPECT_LT(opened.share, 0.01) << opened.describe() << "\n" << road.output();
        ASSERT_TRUE(road.closeDocument()) << road.output();

        // Another such file under way (its copy in the library), and SIGTERM.
        const auto sources
            = [&] { return QDir(road.root()).entryList({QStringLiteral("*.pdf")}).size(); };
        const qsizetype before = sources();
        handOver(again);
        ASSERT_TRUE(windowtest::waitFor([&] { return sources() > before; }, 60000))
            << road.output();
        clock.restart();
        EXPECT_EQ(road.terminate(), 0) << road.output();
        EXPECT_LT(clock.elapsed(), 5000) << "SIGTERM took " << clock.elapsed() << " ms";
        std::cout << "[ quit     ] " << row.name << ": SIGTERM during an import ended in "
                  << clock.elapsed() << " ms" << std::endl;
    }
}

// A click on a link to a later page of a PDF turns to that page, where it once left a dot.
TEST_F(RoadPdf, ALinkClickedInAPdfTurnsToItsPage)
{
    pdftest::PdfBuilder pdf;
    const int link = pdf.reserve();
    pdftest::PageContent linking;
    linking.content = pdftest::textAt(72, 700, 28, "Onwards to the box");
    linking.annotations = {link};
    pdf.addPage(linking);
    pdftest::PageContent between;
    between.content = pdftest::textAt(72, 700, 28, "Between");
    pdf.addPage(between);
    pdftest::PageContent boxed;
    boxed.content = pdftest::filledRect(QRectF(100, 200, 395, 500), Qt::black);
    pdf.addPage(boxed);
    pdf.set(link,
            "<< /Type /Annot /Subtype /Link /Rect [60 690 400 730] /Border [0 0 0] /Dest ["
                + pdftest::ref(pdf.pageObject(2)) + " /Fit] >>");
    const QString path = home.writeFile(QStringLiteral("Linked pages.pdf"), pdf.build());

    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    const QString name = QStringLiteral("Linked pages");
    ASSERT_FALSE(importedEntryId(road, home.path(), path, name).isEmpty());
    ASSERT_TRUE(road.open(kFirstCell, name));
    const QImage opened = waitForSteady(road.window, 1500);
    ASSERT_FALSE(opened.isNull());
    const QRect paper = roadsteps::paperOnScreen(opened);
    ASSERT_FALSE(paper.isEmpty());
    const QRect words = roadsteps::darkBox(opened, paper);
    ASSERT_FALSE(words.isEmpty()) << "the first page shows no words";
    // The box of the third page covers more than a quarter of its paper.
    const int boxInk = paper.width() * paper.height() / 4;
    ASSERT_LT(roadsteps::inkIn(opened, paper), boxInk);

    x.click(road.onScreen(words.center()));
    EXPECT_TRUE(windowtest::waitFor(
        [&] { return roadsteps::inkIn(grabWindow(road.window), paper) > boxInk; }, 30000))
        << "the link did not turn to its page\n"
        << road.output();
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

} // namespace
