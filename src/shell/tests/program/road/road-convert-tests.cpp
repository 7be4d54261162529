// A person's road through handwriting conversion, on the program that tools/run started from
// a fresh home, with its local cloud reading the strokes: words written on a notebook page
// with the pen (strokes of a single-stroke font, through the X server's pointer) are
// converted from the Edit menu's "Convert to text" and stand, typed, on a new page after it;
// a page without writing converts to nothing and says so; pages picked in the page overview
// convert onto one new page after the last of them; strokes selected with the selection tool
// become words on the clipboard and leave the page, and read as the page reads them. The
// selection tool shows its lasso and what it selected, offers Cut, Copy and Paste, takes its
// key whatever was clicked last, and gives the pen back. The windows along the way are kept
// as committed pictures (checked by eye; QZ_UPDATE_REFERENCES=1 rewrites them).

#include "road-page-steps.h"

#include "hershey.h"

#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QRegularExpression>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using windowtest::XInput;

// How long what a click or a stroke asks for may take: a moment on an idle machine, many
// seconds on one busy with other builds.
constexpr int kRoadWaitMs = 60000;

const QPoint kRoadEditMenu(127, 19);
// "Convert to text" in the Edit menu over a page: after undo, redo, cut, copy and paste.
const QPoint kRoadConvertItem(160, 272);

// The words of the system clipboard, read from its HTML (a selection's text goes there as
// formatted paragraphs).
QString clipboardWords()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!mime || !mime->hasHtml())
        return {};
    QTextDocument document;
    document.setHtml(mime->html());
    return document.toPlainText().simplified();
}

// A closed loop through the corners of the rectangle, in steps of a few pixels, as a hand
// draws a lasso.
QList<QPoint> lasso(const QRect &around)
{
    const QList<QPoint> corners {around.topLeft(), around.topRight(), around.bottomRight(),
                                 around.bottomLeft(), around.topLeft()};
    QList<QPoint> points {corners.constFirst()};
    for (qsizetype i = 1; i < corners.size(); ++i) {
        const QPoint from = corners.at(i - 1);
        const QPoint to = corners.at(i);
        const int steps = std::max(1, (to - from).manhattanLength() / 8);
        for (int step = 1; step <= steps; ++step)
            points.append(from + (to - from) * step / steps);
    }
    return points;
}

// Pixels of the selection's blue (the frame of what is selected) inside a rectangle.
int selectionBlueIn(const QImage &image, const QRect &area)
{
    int count = 0;
    const QRect within = area.intersected(image.rect());
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x) {
            const QColor color = image.pixelColor(x, y);
            if (color.blue() > 200 && color.red() < 120 && color.green() > 120)
                ++count;
        }
    }
    return count;
}

class RoadConvert : public ::testing::Test
{
protected:
    bool start()
    {
        if (!x.isReady()) {
            ADD_FAILURE() << "no X test extension";
            return false;
        }
        const auto loaded = hershey::Font::load();
        if (!loaded) {
            ADD_FAILURE() << "hershey-fonts-data is missing";
            return false;
        }
        font = *loaded;
        program = std::make_unique<windowtest::RoadProgram>(home.path());
        const auto paired = roadsteps::pairWithPrintedCode(*program, x);
        if (!paired)
            return false;
        window = paired->window;
        return true;
    }

    QPoint onScreen(QPoint inWindow) const { return window.position + inWindow; }
    QString pagePath(const QString &documentId, const QString &pageId) const
    {
        return windowtest::libraryRoot(home.path()) + QLatin1Char('/') + documentId
            + QLatin1Char('/') + pageId + QStringLiteral(".qz");
    }
    // A notebook named in the dialog and opened; its id, empty when it did not open.
    QString newNotebook(const QString &name)
    {
        const QImage asking = windowtest::openModalDialog(x, window, roadsteps::kNotebookButton);
        if (asking.isNull()) {
            ADD_FAILURE() << "no naming dialog\n" << output();
            return {};
        }
        const QString id = roadsteps::nameNewNotebook(*program, x, home.path(), name);
        if (id.isEmpty())
            return {};
        // The grid takes the new cell once the dialog has gone.
        if (windowtest::waitForChange(window, asking, 0.01, kRoadWaitMs).isNull()) {
            ADD_FAILURE() << "the naming dialog stays\n" << output();
            return {};
        }
        if (!windowtest::waitForCard(window, windowtest::kFirstCell)) {
            ADD_FAILURE() << "no card of " << name.toStdString() << "\n" << output();
            return {};
        }
        x.doubleClick(onScreen(windowtest::kFirstCell));
        if (!windowtest::waitForTitle(x, window.id, QStringLiteral("Corvantine - ") + name)) {
            ADD_FAILURE() << name.toStdString() << " did not open\n" << output();
            return {};
        }
        // The page takes input a moment after its first tiles.
        if (windowtest::waitForSteady(window, 1500).isNull()) {
            ADD_FAILURE() << "the page does not settle\n" << output();
            return {};
        }
        return id;
    }
    // The words with the pen, their baseline-left corner at `at` (window coordinates, one
    // pixel a page unit at the page's own size).
    void write(const QString &text, QPoint at, double scale = 3.0)
    {
        for (const hershey::Stroke &stroke : font.write(text, at, scale)) {
            QList<QPoint> points;
            for (const QPointF &point : stroke)
                points.append(onScreen(point.toPoint()));
            x.stroke(points);
        }
    }
    // The same, as a hand prints them with the mouse (hershey::Font::writeByHand).
    void writeByHand(const QString &text, QPoint at, double scale)
    {
        for (const hershey::Stroke &stroke : font.writeByHand(text, at, scale)) {
            QList<QPoint> points;
            for (const QPointF &point : stroke)
                points.append(onScreen(point.toPoint()));
            x.stroke(points);
        }
    }
    void convertFromEditMenu()
    {
        const QImage before = windowtest::grabWindow(window);
        x.click(onScreen(kRoadEditMenu));
        EXPECT_FALSE(windowtest::waitForChange(window, before, 0.001, kRoadWaitMs).isNull())
            << "no Edit menu";
        x.click(onScreen(kRoadConvertItem));
    }
    // Converts from the Edit menu; the document's pages once they are `count`, or what they
    // are when that takes too long.
    QStringList convertOnto(const QString &id, int count)
    {
        convertFromEditMenu();
        const QString root = windowtest::libraryRoot(home.path());
        QStringList pages;
        if (!windowtest::waitFor(
                [&] { return (pages = windowtest::pagesOnDisk(root, id)).size() == count; }, 60000))
            ADD_FAILURE() << "the document has " << pages.size() << " pages, not " << count;
        return pages;
    }
    // The window once it looks like the committed picture `name`, compared with it.
    windowtest::ReferenceComparison lookOf(const QString &name)
    {
        const QImage reference = QImage(QStringLiteral(QZ_WINDOW_REFERENCE_DIR "/") + name)
                                     .convertToFormat(QImage::Format_RGB32);
        return windowtest::compareWithReference(
            windowtest::waitForLook(window, reference, kRoadWaitMs), name);
    }
    QImage settled(const QImage &before)
    {
        const QImage changed = windowtest::waitForChange(window, before, 0.0005, 10000);
        return changed.isNull() ? windowtest::grabWindow(window) : changed;
    }
    // The selection tool's key; whether the bar's Select button then shows pressed, as it
    // does while the tool is on.
    bool pressSelectionToolKey()
    {
        x.pressKey(XK_Super_R);
        return windowtest::waitFor(
            [&] { return windowtest::grabWindow(window).pixelColor(360, 50).lightness() < 100; },
            kRoadWaitMs);
    }
    // A lasso round `around` with the selection tool; true once the strokes inside show as
    // selected. Until then the Edit menu's conversion is the page's: opened at once on a
    // loaded machine, it converted the whole page and put nothing on the clipboard.
    bool selectWithLasso(const QRect &around)
    {
        QList<QPoint> loop;
        for (const QPoint &point : lasso(around))
            loop.append(onScreen(point));
        x.stroke(loop);
        QImage shown;
        const bool selected = windowtest::waitFor(
            [&] {
                shown = windowtest::grabWindow(window);
                return selectionBlueIn(shown, around.adjusted(-20, -20, 20, 20)) > 500;
            },
            kRoadWaitMs);
        // What the window showed instead, for the one who reads the failure.
        if (!selected)
            shown.save(QDir(QCoreApplication::applicationDirPath())
                           .filePath(QStringLiteral("corvantine-road-no-selection.png")));
        return selected;
    }
    // After the page's conversion: the view on the new page, then, from the bar, on the
    // written page again with its strokes inside `around` where they were written. Either
    // move can take many seconds on a loaded machine: the pages counted on disk are not yet
    // the view on the new page, so that the click on the bar found the view still on the
    // written page, the view then went on to the new one, and a lasso drawn there selected
    // nothing.
    bool backToWrittenPage(const QImage &empty, const QImage &written, const QRect &around)
    {
        const auto differIn = [&](const QImage &a, const QImage &b) {
            return windowtest::differingShare(a.copy(around), b.copy(around));
        };
        const double strokes = differIn(written, empty);
        if (!windowtest::waitFor(
                [&] { return differIn(windowtest::grabWindow(window), written) > strokes / 2; },
                kRoadWaitMs)) {
            ADD_FAILURE() << "the view stays on the written page\n" << output();
            return false;
        }
        x.click(onScreen(windowtest::kPreviousPageButton));
        if (!windowtest::waitFor(
                [&] { return differIn(windowtest::grabWindow(window), written) < strokes / 4; },
                kRoadWaitMs)) {
            ADD_FAILURE() << "the view does not come back to the written page\n" << output();
            return false;
        }
        return true;
    }
    struct ReadBothWays
    {
        QString page;
        QString selection;
    };
    // The written page converted onto a new page, then, back on it, the strokes in a lasso
    // round `around` converted as a selection: the text the new page stores and the words the
    // clipboard gets.
    ReadBothWays convertPageThenSelection(const QString &id, const QImage &empty,
                                          const QImage &written, const QRect &around)
    {
        ReadBothWays read;
        const QStringList pages = convertOnto(id, 2);
        if (pages.size() != 2 || !backToWrittenPage(empty, written, around))
            return read;
        // The new page's text is stored once the page goes.
        EXPECT_TRUE(windowtest::waitFor(
            [&] { return !(read.page = windowtest::textOnDisk(pagePath(id, pages[1]))).isEmpty(); },
            kRoadWaitMs))
            << output();
        EXPECT_TRUE(pressSelectionToolKey()) << "the selection tool is not on";
        EXPECT_TRUE(selectWithLasso(around)) << "nothing is selected\n" << output();
        convertFromEditMenu();
        EXPECT_TRUE(windowtest::waitFor(
            [&] { return !(read.selection = clipboardWords()).isEmpty(); }, 60000))
            << output();
        return read;
    }
    std::string output() { return program->output().toStdString(); }

    qztest::TempDir home;
    // The page reader reads through it.
    FileSystem fileSystem;
    XInput x;
    hershey::Font font;
    std::unique_ptr<windowtest::RoadProgram> program;
    windowtest::ShownWindow window;
};

// Letters changed, added or left out between two words.
qsizetype editDistance(const QString &a, const QString &b)
{
    std::vector<qsizetype> row(std::size_t(b.size()) + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[std::size_t(j)] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype above = row[std::size_t(j)];
            row[std::size_t(j)] = std::min({above + 1, row[std::size_t(j - 1)] + 1,
                                            diagonal + (a.at(i - 1) == b.at(j - 1) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

// Whether a read word is the written one, with at most a letter in two wrong: the reader now
// and then takes an "e" for a "c" in strokes that the pointer drew a little differently.
bool wordLike(const QString &read, const QString &written)
{
    return editDistance(read, written) <= written.size() / 2;
}

// The most written words that the read text holds in their order (its longest common
// subsequence with them, a word matching as wordLike says).
qsizetype wordsInOrder(const QString &text, const QString &expected)
{
    const QStringList read = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList words = expected.split(QLatin1Char(' '));
    std::vector<std::vector<qsizetype>> longest(std::size_t(read.size()) + 1,
                                                std::vector<qsizetype>(words.size() + 1));
    for (qsizetype i = 1; i <= read.size(); ++i) {
        for (qsizetype j = 1; j <= words.size(); ++j) {
            longest[i][j] = wordLike(read.at(i - 1), words.at(j - 1))
                ? longest[i - 1][j - 1] + 1
                : std::max(longest[i - 1][j], longest[i][j - 1]);
        }
    }
    return longest[read.size()][words.size()];
}

// Whether the program placed the written words in their order, of which the reader may
// misread one: how well the reader reads is the accuracy test's measure over hundreds of
// words (handwritingconversion's tests), and one word of a road flips on a pixel of the
// pointer's path ("fox" once read as "7ax"). Lines put in the wrong order, words of lines
// that were not converted, or a text that was not the page's fail all the same.
bool readAs(const QString &text, const QString &expected)
{
    const qsizetype written = expected.count(QLatin1Char(' ')) + 1;
    const qsizetype read = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
    // One word more or less, for one the reader split or joined.
    return std::abs(read - written) <= 1 && wordsInOrder(text, expected) >= written - 1;
}

// Large letters written with the mouse read letter for letter, give or take one in six; a
// reader may also set a space inside a word ("pa per"), where the program has no say.
bool lettersReadAs(const QString &text, const QString &expected)
{
    const QString read = QString(text).remove(QRegularExpression(QStringLiteral("\\s")));
    const QString letters = QString(expected).remove(QLatin1Char(' '));
    return editDistance(read, letters) <= letters.size() / 6;
}

bool holdsWordLike(const QString &text, const QString &word)
{
    const QStringList read = text.simplified().split(QLatin1Char(' '));
    return std::any_of(read.begin(), read.end(),
                       [&](const QString &each) { return wordLike(each, word); });
}

TEST_F(RoadConvert, WordsWrittenOnAPageStandTypedOnANewPageAfterIt)
{
    ASSERT_TRUE(start());
    const QString id = newNotebook(QStringLiteral("Road handwriting"));
    ASSERT_FALSE(id.isEmpty());
    const QString root = windowtest::libraryRoot(home.path());

    // A page without writing has nothing to convert: no page is added.
    const QImage empty = windowtest::grabWindow(window);
    convertFromEditMenu();
    settled(empty);
    const auto noText = windowtest::compareWhenShown(
        window, QStringLiteral("road-convert-no-text.png"), kRoadWaitMs);
    EXPECT_LT(noText.share, 0.01) << noText.describe();
    EXPECT_EQ(windowtest::pagesOnDisk(root, id).size(), 1) << output();
    const QImage nothing = noText.shown;

    write(QStringLiteral("hello world"), QPoint(300, 300));
    write(QStringLiteral("quiet river"), QPoint(300, 420));
    settled(nothing);
    const auto handwriting = windowtest::compareWhenShown(
        window, QStringLiteral("road-convert-written.png"), kRoadWaitMs);
    const QImage written = handwriting.shown;
    EXPECT_GT(roadsteps::inkIn(written, QRect(290, 230, 500, 80)), 200) << "no ink where written";
    EXPECT_LT(handwriting.share, 0.01) << handwriting.describe();

    const QStringList pages = convertOnto(id, 2);
    ASSERT_EQ(pages.size(), 2) << output();
    // The new page is shown; its text is stored once the page goes.
    settled(written);
    const auto picture = windowtest::compareWhenShown(
        window, QStringLiteral("road-convert-new-page.png"), kRoadWaitMs);
    QString text;
    x.click(onScreen(windowtest::kCloseDocumentButton));
    ASSERT_TRUE(windowtest::waitForTitle(x, window.id, QStringLiteral("Corvantine")));
    EXPECT_TRUE(windowtest::waitFor(
        [&] { return !(text = windowtest::textOnDisk(pagePath(id, pages[1]))).isEmpty(); },
        kRoadWaitMs))
        << output();
    EXPECT_TRUE(readAs(text, QStringLiteral("hello world quiet river")))
        << text.toStdString() << "\n"
        << output();
    // The written page keeps its strokes.
    EXPECT_GT(windowtest::strokesOnDisk(pagePath(id, pages[0])), 10);

    EXPECT_LT(picture.share, 0.01) << picture.describe();
    EXPECT_EQ(program->terminate(), 0) << output();
}

// The page overview's cells of the first row, from the left.
QPoint overviewCell(int index)
{
    return {136 + 240 * index, 260};
}

TEST_F(RoadConvert, PagesPickedInTheOverviewStandTypedOnOnePageAfterTheLastOfThem)
{
    ASSERT_TRUE(start());
    const QString id = newNotebook(QStringLiteral("Road pages"));
    ASSERT_FALSE(id.isEmpty());
    const QString root = windowtest::libraryRoot(home.path());

    // Three written pages, each added after the one before.
    const QStringList words {QStringLiteral("hello world"), QStringLiteral("brown fox"),
                             QStringLiteral("quiet river")};
    QImage shown = windowtest::grabWindow(window);
    for (qsizetype page = 0; page < words.size(); ++page) {
        if (page > 0) {
            x.click(onScreen(windowtest::kAddPageButton));
            ASSERT_TRUE(windowtest::waitFor(
                [&] { return windowtest::pagesOnDisk(root, id).size() == page + 1; }, kRoadWaitMs))
                << output();
            shown = settled(shown);
        }
        write(words.at(page), QPoint(300, 300));
        shown = settled(shown);
    }

    // The last page and the first are picked; the one between is not.
    x.click(onScreen(windowtest::kPagesButton));
    shown = settled(shown);
    x.clickWith({XK_Control_L}, onScreen(overviewCell(2)));
    x.clickWith({XK_Control_L}, onScreen(overviewCell(0)));
    const auto picked = lookOf(QStringLiteral("road-convert-picked-pages.png"));
    EXPECT_LT(picked.share, 0.01) << picked.describe();

    const QStringList pages = convertOnto(id, 4);
    ASSERT_EQ(pages.size(), 4) << output();
    settled(picked.shown);
    x.click(onScreen(windowtest::kCloseDocumentButton));
    ASSERT_TRUE(windowtest::waitForTitle(x, window.id, QStringLiteral("Corvantine")));
    // The picked pages in their order in the document, not in the order picked.
    QString text;
    EXPECT_TRUE(windowtest::waitFor(
        [&] { return !(text = windowtest::textOnDisk(pagePath(id, pages[3]))).isEmpty(); },
        kRoadWaitMs))
        << output();
    EXPECT_TRUE(readAs(text, QStringLiteral("hello world quiet river")))
        << text.toStdString() << "\n"
        << output();
    EXPECT_EQ(program->terminate(), 0) << output();
}

TEST_F(RoadConvert, SelectedWordsGoToTheClipboardAndLeaveThePage)
{
    ASSERT_TRUE(start());
    const QString id = newNotebook(QStringLiteral("Road selection"));
    ASSERT_FALSE(id.isEmpty());
    const QString root = windowtest::libraryRoot(home.path());
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);

    const QImage empty = windowtest::grabWindow(window);
    write(QStringLiteral("hello world"), QPoint(300, 300));
    write(QStringLiteral("quiet river"), QPoint(300, 420));
    const QImage written = settled(empty);

    // The selection tool's key, then a lasso around the first line only; the program takes
    // the key before the pointer, as the X server sends them.
    x.pressKey(XK_Super_R);
    QList<QPoint> loop;
    for (const QPoint &point : lasso(QRect(270, 212, 550, 118)))
        loop.append(onScreen(point));
    x.stroke(loop);

    // Once the strokes are selected the Edit menu offers their conversion.
    x.click(onScreen(kRoadEditMenu));
    const auto offered = lookOf(QStringLiteral("road-convert-selection-menu.png"));
    EXPECT_LT(offered.share, 0.01) << offered.describe();
    x.click(onScreen(kRoadConvertItem));
    QString words;
    EXPECT_TRUE(windowtest::waitFor([&] { return !(words = clipboardWords()).isEmpty(); }, 60000))
        << output();
    EXPECT_TRUE(readAs(words, QStringLiteral("hello world"))) << words.toStdString() << "\n"
                                                              << output();
    EXPECT_FALSE(holdsWordLike(words, QStringLiteral("quiet"))
                 || holdsWordLike(words, QStringLiteral("river")))
        << "the line left out of the selection was read too: " << words.toStdString();

    // The converted strokes left the page; the other line stays, and no page was added.
    const QImage after = settled(written);
    EXPECT_LT(roadsteps::inkIn(after, QRect(290, 230, 500, 80)), 20) << "selection still shown";
    EXPECT_GT(roadsteps::inkIn(after, QRect(290, 350, 500, 90)), 200) << "other line gone";
    EXPECT_EQ(windowtest::pagesOnDisk(root, id).size(), 1) << output();
    const auto picture
        = windowtest::compareWithReference(after, QStringLiteral("road-convert-selection.png"));
    EXPECT_LT(picture.share, 0.01) << picture.describe();
    EXPECT_EQ(program->terminate(), 0) << output();
}

// A selection in which nothing can be read converts to nothing: its strokes stay on the page
// and in its file, the clipboard stays empty, and the bar under the page says so, as it does
// for a page. The strokes once left the page as the conversion began, whatever it read.
TEST_F(RoadConvert, ASelectionThatReadsAsNothingKeepsItsStrokes)
{
    ASSERT_TRUE(start());
    const QString id = newNotebook(QStringLiteral("Road scribble"));
    ASSERT_FALSE(id.isEmpty());
    const QString root = windowtest::libraryRoot(home.path());
    const QStringList pages = windowtest::pagesOnDisk(root, id);
    ASSERT_EQ(pages.size(), 1) << output();
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);

    // A scribble: a loop drawn round and round on itself, no letter of any script.
    const QImage empty = windowtest::grabWindow(window);
    QList<QPoint> scribble;
    for (int step = 0; step <= 400; ++step) {
        const double turn = step * 0.31;
        scribble.append(onScreen(QPoint(400 + int(60 * std::cos(turn) + step / 4),
                                        290 + int(25 * std::sin(turn * 1.7)))));
    }
    x.stroke(scribble);
    const QImage written = settled(empty);
    ASSERT_GT(roadsteps::inkIn(written, QRect(330, 250, 260, 80)), 200) << "no scribble";

    EXPECT_TRUE(pressSelectionToolKey()) << "the selection tool is not on";
    EXPECT_TRUE(selectWithLasso(QRect(300, 230, 330, 120))) << "nothing is selected\n" << output();
    convertFromEditMenu();
    const auto said = windowtest::compareWhenShown(
        window, QStringLiteral("road-convert-selection-no-text.png"));
    EXPECT_LT(said.share, 0.01) << said.describe();
    EXPECT_GT(roadsteps::inkIn(said.shown, QRect(330, 250, 260, 80)), 200)
        << "the scribble left the page\n"
        << output();
    EXPECT_TRUE(clipboardWords().isEmpty()) << clipboardWords().toStdString();

    // Stored as it stands once the document closes: the scribble is still in the page's file.
    x.click(onScreen(windowtest::kCloseDocumentButton));
    ASSERT_TRUE(windowtest::waitForTitle(x, window.id, QStringLiteral("Corvantine")));
    EXPECT_TRUE(windowtest::waitFor(
        [&] { return windowtest::strokesOnDisk(pagePath(id, pages[0])) == 1; }, 20000))
        << windowtest::strokesOnDisk(pagePath(id, pages[0])) << " strokes\n"
        << output();
    EXPECT_EQ(program->terminate(), 0) << output();
}

// The same strokes read the same, converted as the page they are on and as a selection of
// all of them: a selection once reached the reader in another form and read "paper" as
// "DOPE" where the page read it right.
TEST_F(RoadConvert, ASelectionOfAllThePagesStrokesReadsAsThePageDoes)
{
    ASSERT_TRUE(start());
    const QString id = newNotebook(QStringLiteral("Road same words"));
    ASSERT_FALSE(id.isEmpty());
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);

    const QImage empty = windowtest::grabWindow(window);
    write(QStringLiteral("paper seven"), QPoint(300, 300));
    write(QStringLiteral("brown fox"), QPoint(300, 420));
    const QImage written = settled(empty);

    const ReadBothWays read
        = convertPageThenSelection(id, empty, written, QRect(270, 200, 600, 280));
    const QString pageWords = read.page.simplified();
    EXPECT_TRUE(readAs(pageWords, QStringLiteral("paper seven brown fox")))
        << pageWords.toStdString();
    EXPECT_EQ(read.selection.toStdString(), pageWords.toStdString());
    EXPECT_EQ(program->terminate(), 0) << output();
}

// The bar's tool buttons and an empty stretch of the bar beside them, for the name these
// roads give their notebooks.
const QPoint kRoadPenButton(250, 62);
const QPoint kRoadEmptyBar(500, 62);
// The Edit menu's Cut, Copy and Paste over a page.
const QPoint kRoadCutItem(160, 152);
const QPoint kRoadPasteItem(160, 232);
// The dismiss button of the conversion's banner under the page.
const QPoint kRoadDismissConversion(1212, 838);

// The points of the lasso's path where the window shows its line.
int markedAlong(const QImage &image, const QList<QPoint> &path)
{
    // The lasso is dotted: a point of the path counts when a dot lies within two pixels of it,
    // whatever the phase of the dots, which moves with how many of the pointer's moves a busy
    // program took.
    const auto marked = [&](const QPoint &point) {
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const QPoint near = point + QPoint(dx, dy);
                if (image.rect().contains(near) && image.pixel(near) != qRgb(255, 255, 255))
                    return true;
            }
        }
        return false;
    };
    return int(std::count_if(path.begin(), path.end(), marked));
}

// The selection tool as a person uses it: the lasso shows while it is drawn, what it took is
// marked, and Cut, Copy and Paste of the Edit menu take the strokes off the page and put
// them back.
TEST_F(RoadConvert, TheLassoShowsAndTheSelectedStrokesAreMarkedCutAndPasted)
{
    ASSERT_TRUE(start());
    const QString id = newNotebook(QStringLiteral("Road lasso"));
    ASSERT_FALSE(id.isEmpty());
    const QImage empty = windowtest::grabWindow(window);
    write(QStringLiteral("hello world"), QPoint(300, 300));
    const QImage written = settled(empty);
    const auto pen
        = windowtest::compareWithReference(written, QStringLiteral("road-selection-pen.png"));
    EXPECT_LT(pen.share, 0.01) << pen.describe();

    EXPECT_TRUE(pressSelectionToolKey()) << "the selection tool is not on";
    const auto tool = lookOf(QStringLiteral("road-selection-tool-on.png"));
    EXPECT_LT(tool.share, 0.01) << tool.describe();

    // The lasso while the button is held, then what it selected.
    const QList<QPoint> loop = lasso(QRect(270, 212, 550, 118));
    QList<QPoint> onScreenLoop;
    for (const QPoint &point : loop)
        onScreenLoop.append(onScreen(point));
    x.strokeHeld(onScreenLoop);
    // The window can stand still for a moment while a busy program has not yet taken all the
    // pointer's moves: the lasso is looked at once it shows along the loop, or after a minute.
    QImage drawing = settled(tool.shown);
    // What it shows after the minute is checked below with the reason why.
    static_cast<void>(windowtest::waitFor(
        [&] {
            if (markedAlong(drawing, loop) > loop.size() / 3)
                return true;
            drawing = settled(drawing);
            return false;
        },
        60000));
    EXPECT_GT(markedAlong(drawing, loop), loop.size() / 3) << "the lasso does not show";
    const auto lassoShown
        = windowtest::compareWithReference(drawing, QStringLiteral("road-selection-lasso.png"));
    EXPECT_LT(lassoShown.share, 0.01) << lassoShown.describe();
    x.releaseButton();
    const QImage selected = settled(drawing);
    EXPECT_GT(selectionBlueIn(selected, QRect(270, 212, 560, 130)), 500)
        << "the selected strokes are not marked";
    const auto marked = lookOf(QStringLiteral("road-selection-marked.png"));
    EXPECT_LT(marked.share, 0.01) << marked.describe();

    // Cut and Copy are offered for the selected strokes.
    x.click(onScreen(kRoadEditMenu));
    const auto menu = lookOf(QStringLiteral("road-selection-edit-menu.png"));
    EXPECT_LT(menu.share, 0.01) << menu.describe();
    x.click(onScreen(kRoadCutItem));
    const QImage cut = settled(menu.shown);
    EXPECT_LT(roadsteps::inkIn(cut, QRect(290, 230, 500, 80)), 20) << "the cut strokes stay";

    x.click(onScreen(kRoadEditMenu));
    settled(cut);
    x.click(onScreen(kRoadPasteItem));
    const QImage pasted = settled(cut);
    EXPECT_GT(roadsteps::inkIn(pasted, QRect(290, 230, 500, 80)), 200) << "nothing pasted";
    EXPECT_EQ(program->terminate(), 0) << output();
}

// A selection is taken hold of inside its frame: a click there leaves it selected and shown,
// a drag moves its strokes, undone and redone as one step, and the page stores them where
// they were put. A press inside the frame once started a lasso that selected nothing: the
// strokes vanished until the pen came back, nothing moved, and Undo had nothing to undo.
TEST_F(RoadConvert, ASelectionDraggedInsideItsFrameMovesItsStrokes)
{
    ASSERT_TRUE(start());
    const QString id = newNotebook(QStringLiteral("Road move"));
    ASSERT_FALSE(id.isEmpty());
    const QString root = windowtest::libraryRoot(home.path());
    const QStringList pages = windowtest::pagesOnDisk(root, id);
    ASSERT_EQ(pages.size(), 1) << output();
    const QString words = QStringLiteral("hello world");
    const QPoint at(300, 300);
    const auto wordStrokes = font.write(words, at, 3.0);
    const auto written = qsizetype(wordStrokes.size());
    QRectF writtenBounds;
    for (const hershey::Stroke &stroke : wordStrokes) {
        for (const QPointF &point : stroke)
            writtenBounds |= QRectF(point, QSizeF(0.01, 0.01));
    }
    QImage shown = windowtest::grabWindow(window);
    write(words, at);
    shown = settled(shown);

    const QRect wordsArea(290, 230, 500, 80);
    const QPoint offset(60, 240);
    const QRect movedArea = wordsArea.translated(offset);
    const QRect lassoed(270, 212, 550, 118);
    EXPECT_TRUE(pressSelectionToolKey()) << "the selection tool is not on";
    QList<QPoint> loop;
    for (const QPoint &point : lasso(lassoed))
        loop.append(onScreen(point));
    x.stroke(loop);
    const auto selectedAndShown = [&](const QRect &area) {
        return [&, area](const QImage &now) {
            return selectionBlueIn(now, area.adjusted(-20, -20, 20, 20)) > 500
                && roadsteps::inkIn(now, area) > 200;
        };
    };
    shown = windowtest::waitUntilShown(window, selectedAndShown(wordsArea));
    ASSERT_TRUE(selectedAndShown(wordsArea)(shown)) << "no selection\n" << output();

    // What the window shows after each step, once it shows it: where the words are, and
    // whether they are still selected.
    const QPoint inside = onScreen(wordsArea.center());
    const struct
    {
        const char *name;
        std::function<void()> act;
        QRect inkAt;
        QRect noInkAt;
        bool selected;
    } steps[] = {
        {"a click inside the frame", [&] { x.click(inside); }, wordsArea, movedArea, true},
        {"a drag from inside the frame", [&] { x.drag(inside, inside + offset); }, movedArea,
         wordsArea, false},
        {"undo", [&] { x.pressChord({XK_Control_L}, XK_z); }, wordsArea, movedArea, false},
        {"redo", [&] { x.pressChord({XK_Control_L}, XK_y); }, movedArea, wordsArea, false},
    };
    for (const auto &step : steps) {
        step.act();
        const auto looksRight = [&](const QImage &now) {
            const bool blue = selectionBlueIn(now, step.inkAt.adjusted(-20, -20, 20, 20)) > 500;
            return roadsteps::inkIn(now, step.inkAt) > 200
                && roadsteps::inkIn(now, step.noInkAt) < 20 && blue == step.selected;
        };
        shown = windowtest::waitUntilShown(window, looksRight);
        EXPECT_TRUE(looksRight(shown))
            << step.name << ": ink " << roadsteps::inkIn(shown, step.inkAt) << " where wanted, "
            << roadsteps::inkIn(shown, step.noInkAt) << " where not, selection blue "
            << selectionBlueIn(shown, step.inkAt.adjusted(-20, -20, 20, 20));
    }
    const auto picture
        = windowtest::compareWithReference(shown, QStringLiteral("road-selection-moved.png"));
    EXPECT_LT(picture.share, 0.01) << picture.describe();

    // The page holds each stroke once, moved by the drag (a pixel a page unit on a notebook's
    // page at its own size).
    x.click(onScreen(windowtest::kCloseDocumentButton));
    ASSERT_TRUE(windowtest::waitForTitle(x, window.id, QStringLiteral("Corvantine")));
    const QString page = pagePath(id, pages[0]);
    QList<QRectF> strokes;
    EXPECT_TRUE(windowtest::waitFor(
        [&] {
            strokes = roadsteps::storedStrokeBounds(page);
            return strokes.size() == written
                && std::all_of(strokes.begin(), strokes.end(), [&](const QRectF &bounds) {
                       return bounds.top() > movedArea.top() - roadsteps::kPageAreaTop - 10;
                   });
        },
        20000))
        << strokes.size() << " strokes of " << written << "\n"
        << output();
    QRectF united;
    for (const QRectF &bounds : strokes)
        united |= bounds;
    // The notebook opens at its page's own size, from its top, the window's middle the paper's.
    const QRectF expected = writtenBounds.translated(
        offset - QPointF(roadsteps::kPageAreaWidth / 2.0, roadsteps::kPageAreaTop));
    EXPECT_TRUE(expected.adjusted(-5, -5, 5, 5).contains(united)
                && united.adjusted(-5, -5, 5, 5).contains(expected))
        << united.x() << "," << united.y() << " " << united.width() << "x" << united.height();
    EXPECT_EQ(program->terminate(), 0) << output();
}

// A second lasso takes the place of the first selection: the strokes that one held stay on
// the page, unmarked, and are still there with the pen. They once vanished from view until
// the page was turned, and looked deleted.
TEST_F(RoadConvert, ASecondLassoLeavesTheFirstSelectionsStrokesInView)
{
    ASSERT_TRUE(start());
    const QString id = newNotebook(QStringLiteral("Road two lassos"));
    ASSERT_FALSE(id.isEmpty());
    QImage shown = windowtest::grabWindow(window);
    write(QStringLiteral("one"), QPoint(300, 300));
    write(QStringLiteral("two"), QPoint(640, 300));
    settled(shown);
    // Everything written is on the page before the tool changes.
    shown = windowtest::waitForSteady(window, 1500);
    // The words, a column each, and where a frame round them shows.
    const QRect left(290, 230, 170, 80);
    const QRect right(630, 230, 170, 80);
    const auto around = [](const QRect &words) { return words.adjusted(-40, -30, 60, 30); };
    // A lasso round each, clear of the other word.
    const QRect leftLasso(250, 200, 370, 140);
    const QRect rightLasso(520, 200, 370, 140);
    ASSERT_GT(roadsteps::inkIn(shown, left), 200) << output();
    ASSERT_GT(roadsteps::inkIn(shown, right), 200) << output();

    const auto drawLasso = [&](const QRect &round) {
        QList<QPoint> loop;
        for (const QPoint &point : lasso(round))
            loop.append(onScreen(point));
        x.stroke(loop);
    };

    EXPECT_TRUE(pressSelectionToolKey()) << "the selection tool is not on";
    const struct
    {
        const char *name;
        std::function<void()> act;
        // Which of the columns shows selected.
        bool leftSelected;
        bool rightSelected;
    } steps[] = {
        {"the left column lassoed", [&] { drawLasso(leftLasso); }, true, false},
        {"then the right one", [&] { drawLasso(rightLasso); }, false, true},
        {"then the pen", [&] { x.click(onScreen(kRoadPenButton)); }, false, false},
    };
    for (const auto &step : steps) {
        step.act();
        const auto looksRight = [&](const QImage &now) {
            const auto marked
                = [&](const QRect &words) { return selectionBlueIn(now, around(words)) > 500; };
            return roadsteps::inkIn(now, left) > 200 && roadsteps::inkIn(now, right) > 200
                && marked(left) == step.leftSelected && marked(right) == step.rightSelected;
        };
        shown = windowtest::waitUntilShown(window, looksRight, kRoadWaitMs);
        EXPECT_TRUE(looksRight(shown))
            << step.name << ": ink " << roadsteps::inkIn(shown, left) << " left, "
            << roadsteps::inkIn(shown, right) << " right; selection blue "
            << selectionBlueIn(shown, around(left)) << " left, "
            << selectionBlueIn(shown, around(right)) << " right\n"
            << output();
    }
    const auto picture = windowtest::compareWithReference(
        shown, QStringLiteral("road-selection-second-lasso.png"));
    EXPECT_LT(picture.share, 0.01) << picture.describe();
    EXPECT_EQ(program->terminate(), 0) << output();
}

// Whatever was clicked last, the right Super key reaches the page; the pen comes back after
// a conversion of a selection, with the bar's pen button, and in the next document opened.
TEST_F(RoadConvert, TheSelectionToolKeyAlwaysReachesThePageAndThePenComesBack)
{
    ASSERT_TRUE(start());
    const QString id = newNotebook(QStringLiteral("Road lasso"));
    ASSERT_FALSE(id.isEmpty());
    const QString root = windowtest::libraryRoot(home.path());
    const QImage empty = windowtest::grabWindow(window);
    write(QStringLiteral("hello world"), QPoint(300, 300));
    const QImage written = settled(empty);
    QImage shown = written;

    // A lasso after the key: the strokes inside are selected, and no ink is added.
    const auto selectAfterKey = [&](const char *after) {
        EXPECT_TRUE(pressSelectionToolKey()) << "the key does not reach the page after " << after;
        EXPECT_TRUE(selectWithLasso(QRect(270, 212, 550, 118))) << "no selection after " << after;
        // The pen again, from the bar.
        x.click(onScreen(kRoadPenButton));
        EXPECT_TRUE(windowtest::waitFor(
            [&] {
                shown = windowtest::grabWindow(window);
                return selectionBlueIn(shown, QRect(270, 212, 560, 130)) == 0;
            },
            kRoadWaitMs))
            << "the selection stays with the pen, after " << after;
    };
    x.click(onScreen(kRoadEmptyBar));
    selectAfterKey("a click on the bar");

    // The page's conversion leaves its banner under the page.
    convertFromEditMenu();
    ASSERT_TRUE(
        windowtest::waitFor([&] { return windowtest::pagesOnDisk(root, id).size() == 2; }, 60000))
        << output();
    ASSERT_TRUE(backToWrittenPage(empty, written, QRect(270, 212, 550, 118)));
    shown = windowtest::grabWindow(window);
    x.click(onScreen(kRoadDismissConversion));
    shown = settled(shown);
    selectAfterKey("a click on the banner");

    // A selection converted: the pen writes again at once.
    EXPECT_TRUE(pressSelectionToolKey());
    EXPECT_TRUE(selectWithLasso(QRect(270, 212, 550, 118))) << "nothing is selected\n" << output();
    shown = windowtest::grabWindow(window);
    convertFromEditMenu();
    EXPECT_TRUE(windowtest::waitFor([&] { return !clipboardWords().isEmpty(); }, 60000))
        << output();
    shown = settled(shown);
    write(QStringLiteral("fox"), QPoint(300, 600));
    shown = settled(shown);
    EXPECT_GT(roadsteps::inkIn(shown, QRect(290, 540, 300, 80)), 100)
        << "the pen does not write after a conversion";

    // Another document opens with the pen.
    EXPECT_TRUE(pressSelectionToolKey());
    x.click(onScreen(windowtest::kCloseDocumentButton));
    ASSERT_TRUE(windowtest::waitForTitle(x, window.id, QStringLiteral("Corvantine")));
    const QString second = newNotebook(QStringLiteral("Road pen"));
    ASSERT_FALSE(second.isEmpty());
    shown = windowtest::grabWindow(window);
    write(QStringLiteral("fox"), QPoint(300, 300));
    shown = settled(shown);
    EXPECT_GT(roadsteps::inkIn(shown, QRect(290, 240, 300, 80)), 100)
        << "the pen does not write in the next document";
    const auto next = windowtest::compareWithReference(
        shown, QStringLiteral("road-selection-next-document.png"));
    EXPECT_LT(next.share, 0.01) << next.describe();
    EXPECT_EQ(program->terminate(), 0) << output();
}

// Print letters as large as a hand writes them with the mouse, 70 to 120 pixels tall on two
// lines, read on a new page and, selected, on the clipboard. Drawn for the reader at the
// page's size they read as "R apber Seven S Iver", though the page's own picture read every
// word. Both lines end well inside the lasso: written larger, the last leg of "seven"
// reached past it, stayed out of the selection, and the selection read "seve:" or worse.
TEST_F(RoadConvert, LargePrintLettersWrittenWithTheMouseReadWordForWord)
{
    ASSERT_TRUE(start());
    const QString id = newNotebook(QStringLiteral("Road large letters"));
    ASSERT_FALSE(id.isEmpty());
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);

    const QImage empty = windowtest::grabWindow(window);
    writeByHand(QStringLiteral("paper seven"), QPoint(15, 300), 4.5);
    writeByHand(QStringLiteral("silver tower"), QPoint(15, 457), 4.5);
    const QImage written = settled(empty);
    const QString expected = QStringLiteral("paper seven silver tower");

    const ReadBothWays read
        = convertPageThenSelection(id, empty, written, QRect(5, 170, 1255, 360));
    for (const QString &text : {read.page, read.selection}) {
        EXPECT_TRUE(lettersReadAs(text.toLower(), expected)) << text.toStdString();
        // The last word of the first line and the first of the second stay two words.
        EXPECT_TRUE(holdsWordLike(text.toLower(), QStringLiteral("seven"))
                    && holdsWordLike(text.toLower(), QStringLiteral("silver")))
            << text.toStdString();
    }
    EXPECT_EQ(program->terminate(), 0) << output();
}

} // namespace
