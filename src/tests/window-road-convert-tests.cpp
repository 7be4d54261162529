// A person's road through handwriting conversion, on the program that tools/run started from
// a fresh home, with its local cloud reading the strokes: words written on a notebook page
// with the pen (strokes of a single-stroke font, through the X server's pointer) are
// converted from the Edit menu's "Convert to text" and stand, typed, on a new page after it;
// a page without writing converts to nothing and says so. The window at the road's end is
// kept as a committed picture (checked by eye; QZ_UPDATE_REFERENCES=1 rewrites it).

#include "road-page-steps.h"

#include "hershey.h"

namespace {

using windowtest::XInput;

const QPoint kRoadEditMenu(127, 19);
// "Convert to text" in the Edit menu over a page: after undo, redo, cut, copy and paste.
const QPoint kRoadConvertItem(160, 272);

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
        const QImage before = windowtest::grabWindow(window);
        x.click(onScreen(roadsteps::kNotebookButton));
        const QImage asking = windowtest::waitForChange(window, before, 0.01, 10000);
        if (asking.isNull()) {
            ADD_FAILURE() << "no naming dialog\n" << output();
            return {};
        }
        x.type(name);
        x.pressReturn();
        QString id;
        if (!QTest::qWaitFor(
                [&] { return !(id = roadsteps::storedEntryId(home.path(), name)).isEmpty(); },
                10000)) {
            ADD_FAILURE() << "no notebook " << name.toStdString() << "\n" << output();
            return {};
        }
        // The grid takes the new cell once the dialog has gone.
        if (windowtest::waitForChange(window, asking, 0.01, 10000).isNull()) {
            ADD_FAILURE() << "the naming dialog stays\n" << output();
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
    void convertFromEditMenu()
    {
        const QImage before = windowtest::grabWindow(window);
        x.click(onScreen(kRoadEditMenu));
        EXPECT_FALSE(windowtest::waitForChange(window, before, 0.001, 10000).isNull())
            << "no Edit menu";
        x.click(onScreen(kRoadConvertItem));
    }
    QImage settled(const QImage &before)
    {
        const QImage changed = windowtest::waitForChange(window, before, 0.0005, 10000);
        return changed.isNull() ? windowtest::grabWindow(window) : changed;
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
    const auto noText
        = windowtest::compareWhenShown(window, QStringLiteral("road-convert-no-text.png"));
    EXPECT_LT(noText.share, 0.01) << noText.describe();
    EXPECT_EQ(windowtest::pagesOnDisk(root, id).size(), 1) << output();
    const QImage nothing = noText.shown;

    write(QStringLiteral("hello world"), QPoint(300, 300));
    write(QStringLiteral("quiet river"), QPoint(300, 420));
    settled(nothing);
    const auto handwriting
        = windowtest::compareWhenShown(window, QStringLiteral("road-convert-written.png"));
    const QImage written = handwriting.shown;
    EXPECT_GT(roadsteps::inkIn(written, QRect(290, 230, 500, 80)), 200) << "no ink where written";
    EXPECT_LT(handwriting.share, 0.01) << handwriting.describe();

    convertFromEditMenu();
    QStringList pages;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (pages = windowtest::pagesOnDisk(root, id)).size() == 2; }, 60000))
        << output();
    // The new page is shown; its text is stored once the page goes.
    settled(written);
    const auto picture
        = windowtest::compareWhenShown(window, QStringLiteral("road-convert-new-page.png"));
    QString text;
    x.click(onScreen(windowtest::kCloseDocumentButton));
    ASSERT_TRUE(windowtest::waitForTitle(x, window.id, QStringLiteral("Corvantine")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !(text = windowtest::textOnDisk(pagePath(id, pages[1]))).isEmpty(); }, 20000))
        << output();
    EXPECT_EQ(text.simplified(), QStringLiteral("hello world quiet river")) << output();
    // The written page keeps its strokes.
    EXPECT_GT(windowtest::strokesOnDisk(pagePath(id, pages[0])), 10);

    EXPECT_LT(picture.share, 0.01) << picture.describe();
    EXPECT_EQ(program->terminate(), 0) << output();
}

} // namespace
