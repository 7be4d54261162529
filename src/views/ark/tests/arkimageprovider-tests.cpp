/*
 * Checks the two halves of icon loading: turning a source path and colours into an image id, and
 * turning such an id back into pixels. An id is the path's length, a comma, the path itself, then
 * five comma-separated parts: a 0 or 1 flag, width, height, border colour and fill colour. Some
 * tests pass ids from the first half to the second, others call the renderer directly on files in
 * a temporary directory. Warnings are captured by log category, so silence is tested as well as
 * messages.
 */
#include "ark/controls/arkimagedataprovider.h"
#include "ark/controls/arkimageprovider.h"

#include "testsupport/category-log.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include "testsupport/qstring-print.h"

#include <gtest/gtest.h>

namespace {

using ark::controls::ArkImageDataProvider;
using ark::controls::ArkImageInfo;
using ark::controls::ArkImageProvider;

// The left half is black and the right half pure green, so one pixel from each half tells whether
// recolouring touched only black. The root's fill of "none" must survive too.
const QString iconSvg = QStringLiteral(
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" fill=\"none\">"
    "<rect x=\"0\" y=\"0\" width=\"16\" height=\"32\" fill=\"black\"/>"
    "<rect x=\"16\" y=\"0\" width=\"16\" height=\"32\" fill=\"#00ff00\"/></svg>");

// A failed assertion here leaves only this helper, not the calling test. The file is closed when
// the function returns, so the data can be read back at once.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// The path ":/ark/icons/x" has 13 characters, hence the "13," in front. The flag 0 follows the
// path directly, without a comma, because the length already says where the path ends. Colours are
// written with alpha first, so the opaque #2c2826 becomes ff2c2826.
TEST(ArkImageDataProvider, ResolvesTheWorkedExample)
{
    ArkImageDataProvider provider;
    const QColor color("#2c2826");
    const ArkImageInfo info = provider.resolveImageInfo("qrc:/ark/icons/x", false, color, color);
    // The project's icons are 24 x 24.
    EXPECT_EQ(info.source(), "image://ArkImageProvider/13,:/ark/icons/x0,24,24,ff2c2826,ff2c2826");
    EXPECT_EQ(info.size(), QSize(24, 24));
}

TEST(ArkImageDataProvider, EmptyAndMissingSources)
{
    ArkImageDataProvider provider;
    qztest::CategoryLogCapture log("qz.ark.icons");
    EXPECT_EQ(provider.resolveImageInfo({}, false, {}, {}), ArkImageInfo());
    EXPECT_TRUE(log.records().empty());

    // A missing resource icon still yields an image: the placeholder, whose path is 23 characters
    // long, plus one warning. The unset border colour becomes an empty part, which keeps the
    // number of parts at five.
    const ArkImageInfo fallback
        = provider.resolveImageInfo("qrc:/ark/icons/no_such_icon", false, {}, QColor(Qt::red));
    EXPECT_EQ(fallback.source(),
              "image://ArkImageProvider/23,:/ark/icons/placeholder0,24,24,,ffff0000");
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0], "Could not find qrc:/ark/icons/no_such_icon");

    // Neither a bare name nor a missing absolute path falls back to the placeholder.
    EXPECT_EQ(provider.resolveImageInfo("nothing", false, {}, {}), ArkImageInfo());
    const ArkImageInfo none = provider.resolveImageInfo("/no/such/dir/icon", true, {}, {});
    EXPECT_TRUE(none.source().isEmpty());
    EXPECT_FALSE(none.size().isValid());
}

// The comma would break an id that was simply split at commas, and "%1" would be replaced if the
// id were built with chained QString::arg calls. The length prefix lets the path through
// untouched, and the final size comes from the SVG's own 32 x 32.
TEST(ArkImageDataProvider, PathWithCommasAndPercentSurvivesTheId)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a,b%1c");
    writeFile(path, iconSvg.toUtf8());
    ArkImageDataProvider data;
    const ArkImageInfo info = data.resolveImageInfo(path, false, {}, {});
    ASSERT_TRUE(info.source().startsWith("image://ArkImageProvider/"));
    const QString id = info.source().mid(QStringLiteral("image://ArkImageProvider/").size());
    EXPECT_TRUE(id.contains(path)) << id.toStdString();
    ArkImageProvider provider;
    QSize size;
    EXPECT_FALSE(provider.requestImage(id, &size, {}).isNull());
    EXPECT_EQ(size, QSize(32, 32));
}

// One malformed id with the exact warning it must produce; the name labels failures.
struct BadIdRow
{
    const char *name;
    QString id;
    QString message;
};

// The length must be at least 1 and must fit the text after the comma: "9,abc" fails because only
// 3 characters follow. In "3,abc0,1,1," the path is "abc" and the rest splits into "0", "1", "1"
// and an empty part, four instead of the required five; two more commas make six.
TEST(ArkImageProvider, RefusesMalformedIds)
{
    const std::vector<BadIdRow> rows = {
        {"no_comma", "abc", "Invalid id to ArkImageProvider (comma not found): abc"},
        {"not_a_number", "x,abc", "Invalid id to ArkImageProvider (image size invalid): x,abc"},
        {"zero_length", "0,abc",
         "Invalid id to ArkImageProvider (image size has an invalid value): 0,abc"},
        {"too_long", "9,abc",
         "Invalid id to ArkImageProvider (image size has an invalid value): 9,abc"},
        {"four_parts", "3,abc0,1,1,", "Arg count mismatch"},
        {"six_parts", "3,abc0,1,1,,,", "Arg count mismatch"},
    };
    ArkImageProvider provider;
    for (const BadIdRow &row : rows) {
        // A new capture for each row keeps earlier warnings out of the count.
        qztest::CategoryLogCapture log("qz.ark.icons");
        EXPECT_TRUE(provider.requestImage(row.id, nullptr, {}).isNull()) << row.name;
        ASSERT_EQ(log.messages().size(), 1u) << row.name;
        EXPECT_EQ(log.messages()[0], row.message) << row.name;
    }
}

TEST(ArkImageProvider, ZeroSizeWithoutRequestIsNullAndSilent)
{
    ArkImageProvider provider;
    qztest::CategoryLogCapture log("qz.ark.icons");
    // This id is well formed, with five parts and two empty colours. Zero width and height with no
    // requested size mean there is nothing to draw, which is not an error and so logs nothing.
    EXPECT_TRUE(provider.requestImage("13,:/ark/icons/x0,0,0,,", nullptr, {}).isNull());
    EXPECT_TRUE(log.records().empty());
}

TEST(ArkImageProvider, RecoloursBlackOnlyAndKeepsRoot)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("icon");
    writeFile(path, iconSvg.toUtf8());
    // x = 4 lies in the black half and x = 24 in the green half. Only a fill colour is given, and
    // only the black half takes it.
    const QImage image
        = ArkImageProvider::render(path, {}, QColor(Qt::blue), false, {}, QSize(32, 32));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(4, 16), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(24, 16), QColor(Qt::green));
    // Without colours the drawing keeps its own. At 64 x 64 the black half spans x 0 to 31, so x =
    // 4 is still inside it.
    const QImage unchanged = ArkImageProvider::render(path, {}, {}, false, QSize(64, 64), {});
    EXPECT_EQ(unchanged.size(), QSize(64, 64));
    EXPECT_EQ(unchanged.pixelColor(4, 16), QColor(Qt::black));

    // Both "#000" and "black" count as black. A black stroke takes the first colour and a black
    // fill the second, while black inside a style attribute is left alone.
    const QByteArray recoloured
        = ArkImageProvider::recolorSvg("<svg fill=\"none\"><path fill=\"#000\" stroke=\"black\"/>"
                                       "<path style=\"fill:black\" fill=\"none\"/></svg>",
                                       QColor(Qt::red), QColor(Qt::blue));
    EXPECT_TRUE(recoloured.contains("fill=\"#0000ff\"")) << recoloured.constData();
    EXPECT_TRUE(recoloured.contains("stroke=\"#ff0000\"")) << recoloured.constData();
    EXPECT_TRUE(recoloured.contains("<svg fill=\"none\"")) << recoloured.constData();
    EXPECT_TRUE(recoloured.contains("style=\"fill:black\"")) << recoloured.constData();
}

// The path element is never closed, so the closing svg tag does not match. Two warnings come in
// order: the parser's error, of which only the prefix is compared, then the render failure naming
// the file.
TEST(ArkImageProvider, XmlErrorWarnsAndFailsTheRender)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("broken");
    writeFile(path, "<svg><path fill=\"black\"></svg>");
    qztest::CategoryLogCapture log("qz.ark.icons");
    EXPECT_TRUE(
        ArkImageProvider::render(path, {}, QColor(Qt::red), false, {}, QSize(8, 8)).isNull());
    ASSERT_EQ(log.messages().size(), 2u);
    EXPECT_TRUE(log.messages()[0].startsWith("Error: \"")) << log.messages()[0].toStdString();
    EXPECT_EQ(log.messages()[1], "Failed to render: " + path);
}

TEST(ArkImageProvider, BlackAndWhiteThresholdIsHundred)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("pixel.png");
    QImage pixel(1, 1, QImage::Format_RGBA8888);
    // The channels lie on both sides of 100: 120 and 200 become 255, while 40 and the alpha of 99
    // become 0.
    pixel.setPixelColor(0, 0, QColor(120, 40, 200, 99));
    ASSERT_TRUE(pixel.save(path));
    // With neither colour the raster keeps its own; the threshold then works on the stored
    // bytes, alpha included.
    const QImage image = ArkImageProvider::render(path, {}, {}, true, {}, QSize(1, 1));
    ASSERT_FALSE(image.isNull());
    // The format matters to the next check: in a premultiplied format, zero alpha would lose the
    // colour channels.
    ASSERT_EQ(image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(image.pixel(0, 0), qRgba(255, 0, 255, 0));
}

TEST(ArkImageProvider, RasterTintTakesFillWhenBorderTransparent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("square.png");
    QImage square(4, 4, QImage::Format_ARGB32);
    square.fill(Qt::black);
    ASSERT_TRUE(square.save(path));
    // The border colour here is valid but fully transparent, unlike the unset colours used
    // elsewhere, and the tint must still come from the fill.
    const QImage image = ArkImageProvider::render(path, QColor(0, 0, 0, 0), QColor(Qt::red), false,
                                                  QSize(8, 8), {});
    ASSERT_EQ(image.size(), QSize(8, 8));
    EXPECT_EQ(image.pixelColor(3, 3), QColor(Qt::red));
}

// A missing icon would be replaced by the placeholder and still draw something, so the empty log
// at the end is what proves that every listed name exists. The pixel scan stops at the first one
// that is not fully transparent. The fixed count makes a change to the list show up here.
TEST(ArkIcons, EveryIconLoadsThroughTheProvider)
{
    QFile list(QStringLiteral(QZ_ARK_SOURCE_DIR "/icons.txt"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QStringList names = QString::fromUtf8(list.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(names.size(), 275);
    ArkImageDataProvider data;
    ArkImageProvider provider;
    qztest::CategoryLogCapture log("qz.ark.icons");
    for (const QString &name : names) {
        const ArkImageInfo info
            = data.resolveImageInfo("qrc:/ark/icons/" + name, false, {}, QColor(Qt::red));
        ASSERT_FALSE(info.source().isEmpty()) << name.toStdString();
        const QString id = info.source().mid(QStringLiteral("image://ArkImageProvider/").size());
        const QImage image = provider.requestImage(id, nullptr, QSize(48, 48));
        ASSERT_EQ(image.size(), QSize(48, 48)) << name.toStdString();
        bool drawn = false;
        for (int y = 0; y < 48 && !drawn; ++y)
            for (int x = 0; x < 48 && !drawn; ++x)
                drawn = image.pixelColor(x, y).alpha() > 0;
        EXPECT_TRUE(drawn) << name.toStdString() << " draws nothing";
    }
    for (const char *handle : {":/ark/toggle/handle", ":/ark/toggle/handle_checkmark"})
        EXPECT_TRUE(QFile::exists(handle)) << handle;
    EXPECT_TRUE(log.records().empty());
}

} // namespace
