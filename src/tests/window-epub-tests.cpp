// An EPUB book as a person meets it: a book that pandoc wrote is imported through the import
// dialog, joins the library under its title with its cover, opens on its first page, turns
// to the next, finds a word of it by search, keeps a stroke drawn on it and is exported as a
// PDF of its pages with the stroke. Pictures are committed
// beside the tests (checked by eye; QZ_UPDATE_REFERENCES=1 rewrites them).

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>

// Last: it brings Xlib's macros.
#include "road-page-steps.h"

namespace {

using namespace windowtest;

// The document bar's button to the next page, and its search button.
const QPoint kNextPageButton(1212, 63);
const QPoint kBookSearchButton(733, 62);
const QPoint kCloseButton(58, 63);
// Below the bar and the search header: the page and the desk around it.
constexpr int kBookPageTop = 140;

const char kMarkdown[] = "---\ntitle: The Harbour Book\nauthor: Ann Author\nlang: en\n---\n\n";

class EpubWindow : public LibraryWindow
{
protected:
    // Two chapters of several pages each, with a cover picture.
    QString writeBook()
    {
        QByteArray markdown = kMarkdown;
        for (int chapter = 1; chapter <= 2; ++chapter) {
            markdown += "# Chapter " + QByteArray::number(chapter) + "\n\n";
            for (int paragraph = 0; paragraph < 40; ++paragraph)
                markdown += "The harbour lights burn over the water in paragraph "
                    + QByteArray::number(paragraph) + " of chapter " + QByteArray::number(chapter)
                    + ", while the boats come home.\n\n";
        }
        QFile source(home.path() + QStringLiteral("/book.md"));
        if (!source.open(QIODevice::WriteOnly) || source.write(markdown) != markdown.size())
            return {};
        source.close();
        QImage cover(300, 400, QImage::Format_RGB32);
        cover.fill(QColor(40, 90, 160));
        if (!cover.save(home.path() + QStringLiteral("/cover.png")))
            return {};
        const QString book = home.path() + QStringLiteral("/Harbour.epub");
        QProcess pandoc;
        pandoc.setWorkingDirectory(home.path());
        pandoc.start(QStringLiteral("pandoc"),
                     {"book.md", "-o", book, "--toc", "--epub-cover-image=cover.png"});
        if (!pandoc.waitForFinished(60000) || pandoc.exitCode() != 0)
            return {};
        return book;
    }

    bool waitForBook()
    {
        return QTest::qWaitFor(
            [&] {
                const QString root = libraryRoot(home.path());
                return metadataOnDisk(root, storedEntryId(root, QStringLiteral("The Harbour Book")))
                           .value("type")
                           .toString()
                    == QLatin1String("DocumentType");
            },
            30000);
    }
};

TEST_F(EpubWindow, ABookImportedThroughTheDialogShowsItsCoverAndTurnsItsPages)
{
    const QString book = writeBook();
    ASSERT_FALSE(book.isEmpty()) << "pandoc did not write the book";
    ASSERT_TRUE(signIn());
    x.click(onScreen(kImportButton));
    ASSERT_FALSE(waitForChange(window, library).isNull());
    typeIntoPathField(book);
    ASSERT_TRUE(waitForBook()) << program->output().toStdString();
    // The cover comes with the thumbnails, in the background.
    QTest::qWait(3000);
    library = grabWindow(window);
    const auto cover = compareWithReference(library, QStringLiteral("epub-library.png"));
    EXPECT_LT(cover.share, 0.01) << cover.describe();

    x.doubleClick(onScreen(kFirstCell));
    ASSERT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine - The Harbour Book")));
    QImage first = waitForChange(window, library);
    ASSERT_FALSE(first.isNull());
    QTest::qWait(2000);
    first = grabWindow(window);
    const auto opened = compareWithReference(first, QStringLiteral("epub-first-page.png"));
    EXPECT_LT(opened.share, 0.01) << opened.describe();

    x.click(onScreen(kNextPageButton));
    QImage next = waitForChange(window, first, 0.01, 10000);
    ASSERT_FALSE(next.isNull()) << "the page did not turn";
    QTest::qWait(1500);
    next = grabWindow(window);
    const auto turned = compareWithReference(next, QStringLiteral("epub-next-page.png"));
    EXPECT_LT(turned.share, 0.01) << turned.describe();

    // A word of the book's title: the search tints it on the title page shown.
    x.click(onScreen(kBookSearchButton));
    const QImage bar = waitForChange(window, next, 0.0005, 10000);
    ASSERT_FALSE(bar.isNull());
    x.type(QStringLiteral("harbour"));
    x.pressReturn();
    QImage hit;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            hit = grabWindow(window);
            return roadsteps::tintedRows(hit, kBookPageTop).size() == 1;
        },
        10000))
        << roadsteps::describe(roadsteps::tintedRows(hit, kBookPageTop));
    QTest::qWait(500);
    hit = grabWindow(window);
    const auto found = compareWithReference(hit, QStringLiteral("epub-search.png"));
    EXPECT_LT(found.share, 0.01) << found.describe();
    x.click(onScreen(kBookSearchButton));
    QTest::qWait(1000);

    // A stroke on the book's page is stored with the document, and exported with it.
    x.drag(onScreen({500, 500}), onScreen({760, 560}));
    QTest::qWait(1500);
    const auto stroke = compareWithReference(grabWindow(window), QStringLiteral("epub-stroke.png"));
    EXPECT_LT(stroke.share, 0.01) << stroke.describe();
    QTest::qWait(1500);
    x.click(onScreen(kCloseButton));
    ASSERT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine")));
    QTest::qWait(1500);
    x.click(onScreen(kFirstCell));
    QTest::qWait(600);
    x.pressChord({XK_Control_L}, XK_e);
    QTest::qWait(800);
    x.click(onScreen(exportFormatButton(0)));
    QTest::qWait(300);
    x.click(onScreen(kExportButton));
    const QString exported = home.filePath(QStringLiteral("Documents/The Harbour Book.pdf"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(exported).size() > 0; }, 30000))
        << program->output().toStdString();
    QTest::qWait(2000);
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {exported});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput())
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+9\\n"))));
    // The title page, with its text and the stroke across it.
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {"-f", "2", "-l", "2", exported, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains("Ann Author"));
    QProcess picture;
    picture.start(QStringLiteral("pdftoppm"),
                  {"-png", "-r", "40", "-f", "2", "-l", "2", "-singlefile", exported,
                   home.filePath(QStringLiteral("exported"))});
    ASSERT_TRUE(picture.waitForFinished(30000));
    const QImage page(home.filePath(QStringLiteral("exported.png")));
    ASSERT_FALSE(page.isNull());
    const auto exportedPage = compareWithReference(page.convertToFormat(QImage::Format_RGB32),
                                                   QStringLiteral("epub-exported-page.png"));
    EXPECT_LT(exportedPage.share, 0.01) << exportedPage.describe();
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
    const QString root = libraryRoot(home.path());
    const QString id = storedEntryId(root, QStringLiteral("The Harbour Book"));
    int strokes = 0;
    QDirIterator pages(root + QLatin1Char('/') + id, {QStringLiteral("*.qz")}, QDir::Files);
    while (pages.hasNext())
        strokes += int(roadsteps::storedStrokeBounds(pages.next()).size());
    EXPECT_EQ(strokes, 1);
}

} // namespace
