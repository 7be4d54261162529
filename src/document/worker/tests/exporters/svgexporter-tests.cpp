/*
 * Drives the SVG exporter page by page and compares the text it writes, whole or by pattern, with
 * the markup expected. Most tests go through SvgRun, which sets up a library of one page, lets a
 * callback draw straight into the exporter between beginExport and exportPage, and reads the
 * finished file back. Tests that look for exact markup hide the page's background first, since a
 * visible one adds an image element to the file. Embedded pictures are decoded again from their
 * base64 text, so that size and colour are checked rather than PNG bytes.
 */
#include "export-test-support.h"

#include "svgexporter/svgexporter.h"

#include <QBuffer>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using scene::vectorizer::PathStyle;

// Page coordinates have x = 0 in the middle of the page: the view box starts at -702 and is 1404
// wide, so it ends at 702. The y axis starts at the top edge.
const QString SvgOpening = QStringLiteral(
    "<svg width=\"1404\" height=\"1872\" viewBox=\"-702 0 1404 1872\" "
    "xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">");

QString readText(const QString &path)
{
    return QString::fromUtf8(qztest::readFile(path));
}

// The library is declared before the exporter, so the exporter is destroyed first, while the
// library it was prepared with still exists.
struct SvgRun
{
    exporttest::ExportLibrary library;
    SvgExporter exporter;

    explicit SvgRun(const QString &name = QStringLiteral("Notes"))
    {
        library.addPage();
        exporter.settings.path = library.dir.makeDir(QStringLiteral("out"));
        library.prepare(exporter, name);
        // Set after prepare, so that this rectangle is the one in force during the export. The
        // numbers in SvgOpening and in the background test depend on it.
        exporter.DocumentExporter::pageRect = exporttest::PortraitPage;
    }

    // The file of the one page, with what calls adds to it before the page is vectorized.
    QString export_(const std::function<void(SvgExporter &)> &calls = {})
    {
        // An ASSERT cannot be used in a function that returns a value, so a failed start is
        // reported and the run goes on.
        EXPECT_TRUE(exporter.beginExport());
        // Calling an empty std::function would throw, and the default argument is an empty one.
        if (calls)
            calls(exporter);
        exporter.exportPage(&library.pages.at(0)->page, 0);
        exporter.endExport();
        // A page that was not written gives a null string. It compares equal to an empty text, so
        // a test of failure should look at exportedPaths as well.
        if (exporter.exportedPaths.size() != 1)
            return QString();
        return readText(exporter.exportedPaths.at(0));
    }
};

PathStyle fillOf(QColor colour, bool evenOdd = false, bool darken = false)
{
    PathStyle style;
    style.color = colour;
    style.evenOdd = evenOdd;
    style.darken = darken;
    return style;
}

// The cap and join take Qt's pen enum values, which convert to int without a cast.
PathStyle strokeOf(QColor colour, float width, int cap, int join)
{
    PathStyle style;
    style.stroke = true;
    style.color = colour;
    style.width = width;
    style.capStyle = cap;
    style.joinStyle = join;
    return style;
}

// One drawing and its markup. The outline runs between the begin and end calls that the test
// chooses, and expected holds the group alone, without the opening tag, title and closing tag.
struct PathRow
{
    const char *label;
    PathStyle style;
    std::function<void(SvgExporter &)> outline;
    QString expected;
};

TEST(SvgExporter, WritesEachPathAsAGroupWithItsStyleAndData)
{
    const auto square = [](SvgExporter &e) {
        e.moveTo(1, 2);
        e.lineTo(3, 4);
    };
    // Alpha 128 is written as 128 / 255 = 0.501961, while an opaque colour gets no opacity
    // attribute. The highlight at (10, 20), 30 wide and 5 high, runs clockwise through its
    // corners, with 10 + 30 = 40 and 20 + 5 = 25 as the far edges. A space follows each command,
    // the last one included.
    const std::vector<PathRow> rows = {
        {"opaque fill has no opacity", fillOf(Qt::black), square,
         "<g><path fill=\"#000000\" d=\"M1 2 L3 4 \"/></g>"},
        {"alpha 128", fillOf(QColor(255, 0, 0, 128)), square,
         "<g><path fill=\"#ff0000\" opacity=\"0.501961\" d=\"M1 2 L3 4 \"/></g>"},
        {"even-odd fill", fillOf(QColor(0x12, 0x34, 0xAB), true), square,
         "<g><path fill=\"#1234ab\" fill-rule=\"evenodd\" d=\"M1 2 L3 4 \"/></g>"},
        {"darkening fill", fillOf(Qt::yellow, false, true), square,
         "<g><path style=\"mix-blend-mode: darken\" fill=\"#ffff00\" d=\"M1 2 L3 4 \"/></g>"},
        {"square caps and bevel joins", strokeOf(Qt::blue, 2.5f, Qt::SquareCap, Qt::BevelJoin),
         square,
         "<g><path fill=\"none\" stroke=\"#0000ff\" stroke-width=\"2.5\" "
         "stroke-linecap=\"square\" stroke-linejoin=\"bevel\" d=\"M1 2 L3 4 \"/></g>"},
        {"flat caps and miter joins", strokeOf(Qt::black, 1, Qt::FlatCap, Qt::MiterJoin), square,
         "<g><path fill=\"none\" stroke=\"#000000\" stroke-width=\"1\" stroke-linecap=\"butt\" "
         "stroke-linejoin=\"miter\" d=\"M1 2 L3 4 \"/></g>"},
        {"round caps and joins otherwise", strokeOf(Qt::black, 1, Qt::RoundCap, Qt::RoundJoin),
         square,
         "<g><path fill=\"none\" stroke=\"#000000\" stroke-width=\"1\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M1 2 L3 4 \"/></g>"},
        {"six significant digits and exponents", fillOf(Qt::black),
         [](SvgExporter &e) { e.moveTo(1234.5678f, 0.00001f); },
         "<g><path fill=\"#000000\" d=\"M1234.57 1e-05 \"/></g>"},
        {"curves", fillOf(Qt::black),
         [](SvgExporter &e) {
             e.moveTo(0, 0);
             e.cubicTo(1, 2, 3, 4, 5, 6.5f);
         },
         "<g><path fill=\"#000000\" d=\"M0 0 C1 2 3 4 5 6.5 \"/></g>"},
        {"highlights as four-point paths", fillOf(Qt::yellow, false, true),
         [](SvgExporter &e) { e.addHighlightRect(QRectF(10, 20, 30, 5)); },
         "<g><path style=\"mix-blend-mode: darken\" fill=\"#ffff00\" "
         "d=\"M10 20 L40 20 L40 25 L10 25 \"/></g>"},
    };
    for (const PathRow &row : rows) {
        SCOPED_TRACE(row.label);
        // A new run for each row keeps exportedPaths at one entry, which export_ needs to return
        // the text.
        SvgRun run;
        run.library.sceneAt(0).setBackgroundVisible(false);
        const QString text = run.export_([&](SvgExporter &e) {
            // The label decides which pair of calls is tested: a highlight row whose label no
            // longer starts with this word would go through beginPath instead.
            if (QString::fromLatin1(row.label).startsWith("highlights")) {
                e.beginHighlight(row.style);
                row.outline(e);
                e.endHighlight();
            } else {
                e.beginPath(row.style);
                row.outline(e);
                e.endPath();
            }
        });
        EXPECT_EQ(text, SvgOpening + "<title>Notes</title>\n" + row.expected + "\n</svg>")
            << qPrintable(text);
    }
}

TEST(SvgExporter, EscapesTheDocumentNameInTheTitle)
{
    SvgRun run(QStringLiteral("A<B & \"C\""));
    run.library.sceneAt(0).setBackgroundVisible(false);
    const QString text = run.export_();
    // The ampersand that begins an entity must not be escaped a second time, as would happen if
    // the ampersands were replaced after the angle brackets.
    EXPECT_TRUE(text.contains("<title>A&lt;B &amp; &quot;C&quot;</title>\n")) << qPrintable(text);
}

TEST(SvgExporter, StretchesTheBackgroundOverThePageOnlyWhenItIsShown)
{
    // A default QSize is invalid and stands here for a page on which no image element may appear.
    struct Row
    {
        const char *label;
        bool visible;
        QImage background;
        QSize embedded;
    };
    QImage rendered(1404, 1872, QImage::Format_ARGB32_Premultiplied);
    rendered.fill(QColor(200, 210, 220));
    const std::vector<Row> rows = {
        {"rendered background", true, rendered, QSize(1404, 1872)},
        {"nothing rendered: one white pixel", true, QImage(), QSize(1, 1)},
        {"hidden template layer", false, rendered, QSize()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        SvgRun run;
        run.library.sceneAt(0).setBackgroundVisible(row.visible);
        run.exporter.backgroundImage = row.background;
        const QString text = run.export_();
        const QRegularExpression image(
            "^<image x=\"-702\" y=\"0\" width=\"1404\" height=\"1872\" "
            "xlink:href=\"data:image/png;base64,([A-Za-z0-9+/=]+)\"/>\n$");
        // Cuts out what lies between title and closing tag: 9 is the length of the title's end tag
        // with its newline, and 7 that of the newline with the closing svg tag.
        const QString body = text.mid(text.indexOf("</title>\n") + 9).chopped(7);
        EXPECT_TRUE(text.endsWith("\n</svg>"));
        if (!row.embedded.isValid()) {
            EXPECT_EQ(body, QString()) << qPrintable(text.left(400));
            continue;
        }
        const QRegularExpressionMatch match = image.match(body);
        ASSERT_TRUE(match.hasMatch()) << qPrintable(body.left(400));
        const QImage decoded
            = QImage::fromData(QByteArray::fromBase64(match.captured(1).toLatin1()), "PNG");
        EXPECT_EQ(decoded.size(), row.embedded);
        // With no rendered background the single embedded pixel is white, and the element still
        // has the full page size, so the page is covered all the same.
        EXPECT_EQ(decoded.pixelColor(0, 0).rgb(),
                  row.background.isNull() ? QColor(Qt::white).rgb() : QColor(200, 210, 220).rgb());
    }
}

TEST(SvgExporter, DrawsTheStrokesOfThePage)
{
    SvgRun run;
    run.library.sceneAt(0).setBackgroundVisible(false);
    exporttest::addLines(
        run.library.sceneAt(0),
        {exporttest::strokeBetween({-300, 300}, {300, 700}, Line::Finelinerv2, Line::Black, 6)});
    const QString text = run.export_();
    EXPECT_TRUE(text.contains("<g><path fill=") || text.contains("<g><path fill=\"none\""))
        << qPrintable(text.left(600));
    // Just a lower bound, because the number of paths one stroke becomes is up to the vectorizer.
    EXPECT_GE(text.count("<g><path"), 1);
}

TEST(SvgExporter, PutsImagesWithTheirTransform)
{
    SvgRun run;
    run.library.sceneAt(0).setBackgroundVisible(false);
    QImage picture(4, 2, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const QString text = run.export_([&](SvgExporter &e) {
        // The picture of 4 by 2 pixels is placed in a rectangle of 40 by 20, and the transform
        // moves it 5 to the right and 5 up. Its six numbers appear in the matrix in the order
        // given here.
        e.addImage(picture, QRectF(10, 20, 40, 20), QTransform(1, 0, 0, 1, 5, -5));
    });
    const QRegularExpression element(
        "<image width=\"40\" height=\"20\" x=\"10\" y=\"20\" preserveAspectRatio=\"none\" "
        "transform=\"matrix\\(1,0,0,1,5,-5\\)\" xlink:href=\"data:image/png;base64,"
        "([A-Za-z0-9+/=]+)\"/>\n\n</svg>$");
    const QRegularExpressionMatch match = element.match(text);
    ASSERT_TRUE(match.hasMatch()) << qPrintable(text);
    const QImage decoded
        = QImage::fromData(QByteArray::fromBase64(match.captured(1).toLatin1()), "PNG");
    // The pixels are embedded unscaled; the width and height of the element do the stretching.
    EXPECT_EQ(decoded.size(), QSize(4, 2));
}

TEST(SvgExporter, SkipsAPageItMayNotReadAndGoesOn)
{
    exporttest::ExportLibrary library;
    library.addPage();
    Page unlocked;
    SvgExporter exporter;
    exporter.settings.path = library.dir.makeDir(QStringLiteral("out"));
    // Index 0 is used for the two pages that must be skipped and index 1 for the library's single
    // real page, so the file name shows which call produced it.
    exporter.pages = {0, 1};
    library.prepare(exporter);
    exporter.DocumentExporter::pageRect = exporttest::PortraitPage;
    ASSERT_TRUE(exporter.beginExport());
    // A page whose lock this thread does not hold, and one without a scene.
    exporter.exportPage(&unlocked, 0);
    Page sceneless;
    // Holding the lock leaves the absent scene as the reason for skipping this page.
    sceneless.lock();
    exporter.exportPage(&sceneless, 0);
    sceneless.unlock();
    exporter.exportPage(&library.pages.at(0)->page, 1);
    exporter.endExport();
    EXPECT_EQ(exporter.exportedPaths, QList<QString> {exporter.pageFileName("svg", 1)});
    EXPECT_FALSE(QFile::exists(exporter.pageFileName("svg", 0)));
}

TEST(SvgExporter, ReportsNoPageWhoseFileCouldNotBeWritten)
{
    SvgRun run;
    // Must be set before export_ runs. Beginning the export still succeeds; it is the writing of
    // the page's file that fails.
    run.library.fileSystem.fail(fstest::FailingFileSystem::Operation::WriteFile, ".svg");
    EXPECT_EQ(run.export_(), QString());
    EXPECT_TRUE(run.exporter.exportedPaths.isEmpty());
}

} // namespace
