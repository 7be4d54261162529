// An EPUB book as a person meets it: a book that pandoc wrote is imported through the import
// dialog, joins the library under its title with its cover, opens on its first page, turns
// to the next, finds a word of it by search, keeps a stroke drawn on it and is exported as a
// PDF of its pages with the stroke; a book with a font of its own, written as EPUB 3 and as
// EPUB 2, is read from a chapter chosen in its table of contents, at a larger text size that
// keeps the reader's place in the chapter, and searched to its last page. Pictures are
// committed beside the tests (checked by eye; QZ_UPDATE_REFERENCES=1 rewrites them).

#include "testsupport/helper-process.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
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
// A book's button on the bar for its table of contents.
const QPoint kContentsButton(615, 63);
// The second chapter's row of the book's table of contents, below the title page's and the
// first chapter's.
const QPoint kSecondChapterRow(48, 195);
// Below the bar and the search header: the page and the desk around it.
constexpr int kBookPageTop = 140;

const char kBookCss[] = "@font-face { font-family: 'Harbour Mono'; "
                        "src: url('../fonts/LiberationMono-Bold.ttf'); }\n"
                        "p { font-family: 'Harbour Mono'; }\n";
const char kFont[] = "/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf";

const char kMarkdown[] = "---\ntitle: The Harbour Book\nauthor: Ann Author\nlang: en\n---\n\n";

class EpubWindow : public LibraryWindow
{
protected:
    // Two chapters of several pages each, with a cover picture, as EPUB 3 or the `format`
    // pandoc names; a book with `font` also carries a font of its own for its paragraphs, and
    // a picture in its last chapter.
    QString writeBook(bool font = false, const char *format = "epub3")
    {
        QByteArray markdown = kMarkdown;
        for (int chapter = 1; chapter <= 2; ++chapter) {
            markdown += "# Chapter " + QByteArray::number(chapter) + "\n\n";
            for (int paragraph = 0; paragraph < 40; ++paragraph)
                markdown += "The harbour lights burn over the water in paragraph "
                    + QByteArray::number(paragraph) + " of chapter " + QByteArray::number(chapter)
                    + ", while the boats come home.\n\n";
        }
        if (font)
            markdown += "![A picture](picture.png)\n\nThe last words of the book.\n";
        QFile source(home.path() + QStringLiteral("/book.md"));
        if (!source.open(QIODevice::WriteOnly) || source.write(markdown) != markdown.size())
            return {};
        source.close();
        QImage cover(300, 400, QImage::Format_RGB32);
        cover.fill(QColor(40, 90, 160));
        if (!cover.save(home.path() + QStringLiteral("/cover.png")))
            return {};
        QStringList arguments {"book.md",
                               "-o",
                               home.path() + QStringLiteral("/Harbour.epub"),
                               "--toc",
                               "--epub-cover-image=cover.png",
                               "-t",
                               format};
        if (font) {
            QImage picture(200, 120, QImage::Format_RGB32);
            picture.fill(QColor(200, 60, 40));
            QFile css(home.path() + QStringLiteral("/book.css"));
            if (!picture.save(home.path() + QStringLiteral("/picture.png"))
                || !css.open(QIODevice::WriteOnly)
                || css.write(kBookCss) != qint64(qstrlen(kBookCss)))
                return {};
            css.close();
            arguments << "--css=book.css" << QStringLiteral("--epub-embed-font=%1").arg(kFont);
        }
        QProcess pandoc;
        pandoc.setWorkingDirectory(home.path());
        qztest::tieToTest(pandoc);
        pandoc.start(QStringLiteral("pandoc"), arguments);
        if (!pandoc.waitForFinished(60000) || pandoc.exitCode() != 0)
            return {};
        return arguments.at(2);
    }

    // Signs in, imports the book through the import dialog and waits until it is stored.
    bool importBook(bool font = false, const char *format = "epub3")
    {
        const QString book = writeBook(font, format);
        if (book.isEmpty()) {
            ADD_FAILURE() << "pandoc did not write the book";
            return false;
        }
        if (!signIn())
            return false;
        x.click(onScreen(kImportButton));
        if (waitForChange(window, library).isNull())
            return false;
        typeIntoPathField(book);
        if (!waitForBook()) {
            ADD_FAILURE() << program->output().toStdString();
            return false;
        }
        return true;
    }

    // Clicks at `at`, waits until the window differs from `before` and compares it with the
    // reference `name` once it looks like it (the page may come in tiles after the change):
    // the picture, or null when no more than the `least` share of it changed.
    QImage clickAndCompare(QPoint at, const QImage &before, const QString &name,
                           int timeoutMs = 10000, double least = 0.01)
    {
        x.click(onScreen(at));
        if (waitForChange(window, before, least, timeoutMs).isNull())
            return {};
        const auto compared = compareWhenShown(window, name, timeoutMs);
        EXPECT_LT(compared.share, 0.01) << compared.describe();
        return compared.shown;
    }

    // Opens the search over `before`, searches the term and waits until its one hit is tinted
    // on the page shown, then compares the window with the reference `name`.
    bool searchAndCompare(const QImage &before, const QString &term, const QString &name)
    {
        x.click(onScreen(kBookSearchButton));
        if (waitForChange(window, before, 0.0005, 10000).isNull()) {
            ADD_FAILURE() << "the search did not open";
            return false;
        }
        x.type(term);
        x.pressReturn();
        QImage hit;
        if (!windowtest::waitFor(
                [&] {
                    hit = grabWindow(window);
                    return roadsteps::tintedRows(hit, kBookPageTop).size() == 1;
                },
                15000)) {
            ADD_FAILURE() << term.toStdString() << ": "
                          << roadsteps::describe(roadsteps::tintedRows(hit, kBookPageTop));
            return false;
        }
        // The page under the tint may still be coming in tiles.
        const auto found = compareWhenShown(window, name);
        EXPECT_LT(found.share, 0.01) << found.describe();
        return true;
    }

    bool waitForBook()
    {
        return windowtest::waitFor(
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
    ASSERT_TRUE(importBook());
    // The cover comes with the thumbnails, in the background.
    const auto cover = compareWhenShown(window, QStringLiteral("epub-library.png"), 30000);
    EXPECT_LT(cover.share, 0.01) << cover.describe();
    library = cover.shown;

    x.doubleClick(onScreen(kFirstCell));
    ASSERT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine - The Harbour Book")));
    ASSERT_FALSE(waitForChange(window, library).isNull());
    const auto opened = compareWhenShown(window, QStringLiteral("epub-first-page.png"));
    EXPECT_LT(opened.share, 0.01) << opened.describe();
    const QImage first = opened.shown;

    const QImage next
        = clickAndCompare(kNextPageButton, first, QStringLiteral("epub-next-page.png"));
    ASSERT_FALSE(next.isNull()) << "the page did not turn";

    // A word of the book's title: the search tints it on the title page shown.
    ASSERT_TRUE(
        searchAndCompare(next, QStringLiteral("harbour"), QStringLiteral("epub-search.png")));
    const QImage searching = grabWindow(window);
    x.click(onScreen(kBookSearchButton));
    ASSERT_FALSE(waitForChange(window, searching, 0.0005, 10000).isNull())
        << "the search did not close";

    // A stroke on the book's page is stored with the document, and exported with it.
    x.drag(onScreen({500, 500}), onScreen({760, 560}));
    const auto stroke = compareWhenShown(window, QStringLiteral("epub-stroke.png"));
    EXPECT_LT(stroke.share, 0.01) << stroke.describe();
    x.click(onScreen(kCloseButton));
    ASSERT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine")));
    const QImage closed = waitForChange(window, stroke.shown);
    ASSERT_FALSE(closed.isNull()) << "the library is not shown";
    // The program takes the click (which selects) before the shortcut.
    x.click(onScreen(kFirstCell));
    x.pressChord({XK_Control_L}, XK_e);
    const QImage asking = waitForChange(window, closed);
    ASSERT_FALSE(asking.isNull()) << "no export dialog";
    // PDF, the first row, is chosen already.
    x.click(onScreen(exportFormatButton(0)));
    x.click(onScreen(kExportButton));
    const QString exported = home.filePath(QStringLiteral("Documents/The Harbour Book.pdf"));
    // Until the file is whole: its page count is at its end.
    QString described;
    ASSERT_TRUE(windowtest::waitFor(
        [&] {
            if (QFileInfo(exported).size() == 0)
                return false;
            QProcess info;
            qztest::tieToTest(info);
            info.start(QStringLiteral("pdfinfo"), {exported});
            if (!info.waitForFinished(30000) || info.exitCode() != 0)
                return false;
            described = QString::fromUtf8(info.readAllStandardOutput());
            return described.contains(QStringLiteral("Pages:"));
        },
        30000))
        << program->output().toStdString();
    EXPECT_TRUE(described.contains(QRegularExpression(QStringLiteral("Pages:\\s+9\\n"))))
        << described.toStdString();
    // The title page, with its text and the stroke across it.
    QProcess text;
    qztest::tieToTest(text);
    text.start(QStringLiteral("pdftotext"), {"-f", "2", "-l", "2", exported, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains("Ann Author"));
    QProcess picture;
    qztest::tieToTest(picture);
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

// A book with a font of its own: a chapter chosen from its table of contents, the text made
// larger, which lays the book out anew and keeps the reader in the same place of that
// chapter, and a word of its last page found by search. The book is shown from the layout
// its import made; the last page's word is found only where the pages are laid out with the
// book's own style sheets and font, as they were when the layout was made.
class EpubVersionWindow : public EpubWindow, public ::testing::WithParamInterface<const char *>
{
protected:
    // The pictures of an EPUB 3 book are "epub-<name>", those of an EPUB 2 book "epub2-<name>".
    static QString picture(const char *name)
    {
        return QLatin1String(GetParam() == std::string("epub3") ? "epub-" : "epub2-")
            + QLatin1String(name);
    }
};

TEST_P(EpubVersionWindow, ABookIsReadByChapterAtALargerTextSizeAndSearchedToItsLastPage)
{
    ASSERT_TRUE(importBook(true, GetParam()));
    // The cover comes with the thumbnails, in the background.
    library = waitForSteady(window, 1500);
    ASSERT_FALSE(library.isNull());
    x.doubleClick(onScreen(kFirstCell));
    ASSERT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine - The Harbour Book")));
    ASSERT_FALSE(waitForChange(window, library).isNull());
    const QImage opened = waitForSteady(window, 1000);
    ASSERT_FALSE(opened.isNull());

    const QImage contents = clickAndCompare(kContentsButton, opened, picture("contents.png"));
    ASSERT_FALSE(contents.isNull()) << "no table of contents";
    const QImage chapter = clickAndCompare(kSecondChapterRow, contents, picture("chapter.png"));
    ASSERT_FALSE(chapter.isNull()) << "the chapter did not show";

    // Two pages into the chapter, then a larger text: the book has more pages, and the view
    // shows the same share of the chapter in the chapter's new pages.
    // The second click once the first has turned the page: two at once would be a double
    // click.
    x.click(onScreen(kNextPageButton));
    const QImage turned = waitForChange(window, chapter, 0.01, 10000);
    ASSERT_FALSE(turned.isNull()) << "the page did not turn";
    // The next page of the chapter differs from this one in its paragraphs' numbers only.
    const QImage inChapter
        = clickAndCompare(kNextPageButton, turned, picture("in-chapter.png"), 10000, 0.0005);
    ASSERT_FALSE(inChapter.isNull()) << "the page did not turn";
    // The second of the text size buttons, where they are drawn.
    const std::vector<QRect> sizeButtons = roadsteps::textSizeButtons(inChapter);
    ASSERT_EQ(sizeButtons.size(), 2u) << "no text size buttons on the bar";
    const QImage larger
        = clickAndCompare(sizeButtons[1].center(), inChapter, picture("larger-text.png"), 30000);
    ASSERT_FALSE(larger.isNull()) << "the text did not grow";

    ASSERT_TRUE(
        searchAndCompare(larger, QStringLiteral("last words"), picture("last-page-search.png")));

    // Every click counts, each a step, also the quick ones made while the book is laid out
    // anew, which come as double clicks: four give four steps more.
    const QImage found = grabWindow(window);
    for (int i = 0; i < 2; ++i)
        x.doubleClick(onScreen(sizeButtons[1].center()));
    ASSERT_FALSE(waitForChange(window, found, 0.01, 30000).isNull()) << "the text did not grow";
    ASSERT_FALSE(waitForSteady(window, 2500, 60000).isNull());

    // The larger text is the document's own layout now.
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
    const QString root = libraryRoot(home.path());
    const QString id = storedEntryId(root, QStringLiteral("The Harbour Book"));
    QFile content(root + QLatin1Char('/') + id + QStringLiteral(".content"));
    ASSERT_TRUE(content.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(content.readAll()).object().value("textScale").toDouble(),
              2.25);
}

INSTANTIATE_TEST_SUITE_P(Versions, EpubVersionWindow, ::testing::Values("epub3", "epub2"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
