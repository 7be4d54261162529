/*
 * Drives the template renderer through a real scene, checking which kind of template it picks from
 * a template info and what then reaches the pixels. The fixture holds the scene and a temporary
 * folder, and its paint() renders a page at quarter size, so tests set a template first and paint
 * afterwards. The template cache is tested directly for its keys, eviction and rereading. The
 * picture tests at the end reuse the fixture to compare whole pages with stored reference images.
 */
#include "text/pagefonts-test-support.h"

#include "scene/model/scene.h"
#include "scene/render/scenerendercontext.h"
#include "scene/templates/pagetemplate.h"
#include "scene/templates/scenetemplaterenderer.h"

#include "testsupport/category-log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace scenetemplaterenderertests {

using scene::templates::PageMetrics;
using scene::templates::TemplateCache;

// A group 100 high, repeated down the page, with a line across the top of its box. The digits 100
// occur once in the text, so the cache test can change the height with a plain replace.
const char *kLines = R"({"formatVersion": 1, "items": [{"type": "group",
    "boundingBox": {"x": 0, "y": 0, "width": "templateWidth", "height": 100},
    "repeat": {"rows": "down"}, "children": [{"type": "path", "data": ["M", 0, 0, "L", "parentWidth", 0]}]}]})";

bool logged(const qztest::CategoryLogCapture &log, const char *text)
{
    for (const QString &message : log.messages())
        if (message.contains(QString::fromUtf8(text)))
            return true;
    return false;
}

// Name and resource path together, so the renderer has a template file to parse.
SceneTemplateInfo builtIn(const char *name)
{
    SceneTemplateInfo info;
    info.name = QString::fromUtf8(name);
    info.templatePath = QStringLiteral(":/templates/%1.template").arg(info.name);
    return info;
}

// Name only. The renderer then has to find a pattern drawn by code, unless the test adds an image,
// SVG or template path itself.
SceneTemplateInfo named(const char *name)
{
    SceneTemplateInfo info;
    info.name = QString::fromUtf8(name);
    return info;
}

class TemplateRendererTest : public testing::Test
{
public:
    // Runs once for the whole suite, before any page with text is painted.
    static void SetUpTestSuite() { ensureTextFontsLoaded(); }

    SceneTemplateRenderer &renderer() const { return *scene.templateRenderer(); }
    // The file closes when this function returns, so its content is on disk before the renderer
    // opens the path.
    QString write(const QString &name, const QByteArray &bytes) const
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The page at a quarter of its size, painted as a tile is.
    QImage paint(SceneRenderContext::ColorTheme theme = SceneRenderContext::DeviceTheme,
                 bool dotted = false, QRectF area = QRectF(-702, 0, 1404, 1872)) const
    {
        SceneRenderContext context;
        context.allocateImage(351, 468, QImage::Format_RGB32);
        context.targetRect = QRect(0, 0, 351, 468);
        // The translation applies before the scale, so the area's top left lands on pixel (0, 0).
        // With the default area, scene x = -702 maps to column 0 and x = 0 to 175.5, the middle of
        // the image. Only the area's position is used; the size painted is always 351 by 468.
        context.setTransform(QTransform::fromScale(0.25, 0.25).translate(-area.x(), -area.y()));
        context.colorTheme = theme;
        context.templateQuality = dotted;
        scene.render(context);
        context.end();
        // A copy, so that the returned image doesn't depend on the context, which ends with this
        // function.
        return context.targetImage->copy();
    }
    static bool blank(const QImage &image)
    {
        // Exact white is required: a single faint antialiased pixel makes the page not blank.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    return false;
        return true;
    }

    // Mutable because paint() is const but rendering the scene is not.
    mutable Scene scene {scene::makeSceneHelpers};
    QTemporaryDir dir;
};

TEST_F(TemplateRendererTest, BlankPagesPaintNothing)
{
    // A template is set first so that clearing it with nullopt has something to remove.
    renderer().setTemplate(builtIn("P Grid small"));
    ASSERT_EQ(renderer().type(), SceneTemplateRenderer::CustomTemplate);
    renderer().setTemplate(std::nullopt);
    EXPECT_EQ(renderer().type(), SceneTemplateRenderer::None);
    EXPECT_TRUE(blank(paint()));
}

TEST_F(TemplateRendererTest, SameInfoDoesNotReloadAndAnEmptyOneKeepsTheTemplate)
{
    renderer().setTemplate(builtIn("P Lines small"));
    const auto root = renderer().parsedTemplate();
    ASSERT_TRUE(root);
    renderer().setTemplate(builtIn("P Lines small"));
    EXPECT_EQ(renderer().parsedTemplate(), root);
    // An empty info is not the same as nullopt: nullopt clears the template, while this leaves
    // both the parsed tree and the info as they were.
    renderer().setTemplate(SceneTemplateInfo());
    EXPECT_EQ(renderer().parsedTemplate(), root);
    EXPECT_EQ(renderer().info().name, QStringLiteral("P Lines small"));
}

TEST_F(TemplateRendererTest, TemplateFileWinsOverItsImage)
{
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    SceneTemplateInfo info;
    info.name = QStringLiteral("P Custom");
    info.imagePath = dir.filePath(QStringLiteral("P Custom.png"));
    ASSERT_TRUE(image.save(info.imagePath));
    info.templatePath = write(QStringLiteral("P Custom.template"), kLines);
    renderer().setTemplate(info);
    EXPECT_EQ(renderer().type(), SceneTemplateRenderer::CustomTemplate);

    // Without the template file the image is drawn, once, at the top of the page.
    info.templatePath.clear();
    renderer().setTemplate(info);
    EXPECT_EQ(renderer().type(), SceneTemplateRenderer::P_PngNonContinuous);
    const QImage painted = paint();
    // Column 175 and row 2 are about scene point (0, 10), inside the 20-pixel image centred at the
    // top of the page.
    EXPECT_EQ(painted.pixel(175, 2), qRgb(255, 0, 0));
    // An area starting below the page draws no image.
    QImage below(100, 100, QImage::Format_RGB32);
    below.fill(Qt::white);
    {
        QPainter painter(&below);
        // Scene y = 2000 becomes row 0, which is past the page's end at 1872.
        painter.translate(0, -2000);
        renderer().paintTemplate(&painter, QRectF(-50, 2000, 100, 100),
                                 SceneRenderContext::DeviceTheme, false);
    }
    EXPECT_TRUE(blank(below));
}

TEST_F(TemplateRendererTest, LandscapeTemplatesAreParsedForTheTransposedPaper)
{
    SceneTemplateInfo info = builtIn("P Grid small");
    // The size expected below is the portrait 1404 by 1872 with its sides swapped.
    info.landscape = 1;
    renderer().setTemplate(info);
    ASSERT_TRUE(renderer().parsedTemplate());
    EXPECT_EQ(renderer().parsedTemplate()->templateSize, QSizeF(1872, 1404));
}

TEST_F(TemplateRendererTest, UnknownNamePaintsNoneInsteadOfThePreviousTemplate)
{
    // Black over the whole page, so any part of it left behind by a later template would show in
    // paint().
    const QString svg = write(
        QStringLiteral("P Svg.svg"),
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="1404" height="1872" viewBox="0 0 1404 1872"><rect x="0" y="0" width="1404" height="1872" fill="#000"/></svg>)");
    SceneTemplateInfo withSvg = named("P Svg");
    withSvg.svgPath = svg;
    renderer().setTemplate(withSvg);
    ASSERT_EQ(renderer().type(), SceneTemplateRenderer::P_SvgNonContinuous);
    EXPECT_FALSE(blank(paint()));

    qztest::CategoryLogCapture log("qz.scenetemplaterenderer");
    // A name with no file, image or coded pattern behind it. The renderer must drop the SVG, not
    // keep painting it, and report the name in its own log category.
    renderer().setTemplate(named("P Nothing by that name"));
    EXPECT_EQ(renderer().type(), SceneTemplateRenderer::None);
    EXPECT_TRUE(blank(paint()));
    EXPECT_TRUE(logged(log, "no drawable template"));

    // A raster image after an SVG is drawn, not hidden by the SVG left loaded.
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    SceneTemplateInfo withImage = named("P Image");
    withImage.imagePath = dir.filePath(QStringLiteral("P Image.png"));
    ASSERT_TRUE(image.save(withImage.imagePath));
    // The SVG is loaded again right before the image, since the unknown name above has already
    // cleared it.
    renderer().setTemplate(withSvg);
    renderer().setTemplate(withImage);
    EXPECT_EQ(paint().pixel(175, 2), qRgb(255, 0, 0));
}

TEST_F(TemplateRendererTest, BrokenTemplatePaintsNoneAndSaysWhy)
{
    // Parse failures arrive in the default category, unlike the unknown name, which is logged
    // under the renderer's own.
    qztest::CategoryLogCapture log("default");
    SceneTemplateInfo info = named("P Broken");
    // Cells of 1e-9 repeated without end in both directions would mean an enormous number of cells
    // for one page, so the parser must refuse the file rather than leave it to painting.
    info.templatePath = write(QStringLiteral("P Broken.template"),
                              R"({"formatVersion": 1, "items": [{"type": "group", "id": "g",
        "boundingBox": {"x": 0, "y": 0, "width": 1e-9, "height": 1e-9},
        "repeat": {"rows": "infinite", "columns": "infinite"},
        "children": [{"type": "path", "data": ["M", 0, 0, "L", 1, 1]}]}]})");
    renderer().setTemplate(info);
    EXPECT_EQ(renderer().type(), SceneTemplateRenderer::None);
    EXPECT_TRUE(blank(paint()));
    EXPECT_TRUE(logged(log, "failed to parse template file:"));
    EXPECT_TRUE(logged(log, "repeated cells smaller than 1 pixel"));
}

TEST(TemplateCache, KeysBySizeDropsTheOldestAndReadsChangedContentAgain)
{
    ensureTextFontsLoaded();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.template"));
    // An ASSERT here leaves only the lambda, and the test goes on. The file is closed on return,
    // so a following cache request reads the complete content.
    const auto write = [&path](const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    write(kLines);
    SceneTemplateInfo info = named("a");
    info.templatePath = path;
    // Both metrics share the same paper rectangle and resolution. Only the template size differs,
    // so a cache that ignored it would return the portrait tree for the landscape request.
    const PageMetrics portrait {QSizeF(1404, 1872), QRectF(-936, 0, 1872, 1404), 226};
    const PageMetrics landscape {QSizeF(1872, 1404), QRectF(-936, 0, 1872, 1404), 226};
    // One instance for the whole process, so entries left by earlier tests may already be in it.
    TemplateCache &cache = TemplateCache::instance();

    const auto first = cache.root(info, portrait);
    ASSERT_TRUE(first);
    EXPECT_EQ(cache.root(info, portrait), first);
    const auto other = cache.root(info, landscape);
    EXPECT_NE(other, first);
    EXPECT_EQ(other->templateSize, QSizeF(1872, 1404));

    // Edited on disk: the new content is parsed, the old tree is not served again.
    write(QByteArray(kLines).replace("100", "50"));
    const auto edited = cache.root(info, portrait);
    ASSERT_TRUE(edited);
    EXPECT_NE(edited, first);
    // The cast to a reference throws, and so fails the test, if the first child is not a group.
    EXPECT_EQ(dynamic_cast<const scene::templates::Group &>(*edited->children[0]).bounds.height(),
              50);

    // A user template whose content changed under the same name.
    QByteArray content = kLines;
    SceneTemplateInfo user = named("user");
    // Captures by reference: changing content below changes what the provider returns while the
    // info itself stays the same.
    user.contentProvider = [&content] { return content; };
    const auto userFirst = cache.root(user, portrait);
    ASSERT_TRUE(userFirst);
    content.replace("100", "25");
    const auto userEdited = cache.root(user, portrait);
    ASSERT_TRUE(userEdited);
    EXPECT_NE(userEdited, userFirst);

    // Three other templates later the first entry is gone: a new tree for the same request.
    const auto held = cache.root(info, landscape);
    for (const char *name : {"b", "c", "d"}) {
        SceneTemplateInfo more = named(name);
        more.contentProvider = [] { return QByteArray(kLines); };
        ASSERT_TRUE(cache.root(more, portrait));
    }
    EXPECT_NE(cache.root(info, landscape), held);

    // Nothing to read: null, and nothing logged.
    qztest::CategoryLogCapture log("default");
    // Neither a path nor a provider is set. This is the quiet case, unlike a file that exists but
    // fails to parse.
    EXPECT_FALSE(cache.root(named("nothing"), portrait));
    EXPECT_TRUE(log.records().empty());
}

// References made once with QZ_WRITE_TEMPLATE_PICTURES set, checked by eye, and committed.
QString referencePath(const std::string &name)
{
    // Found relative to this source file, so the source tree must still be where it was compiled.
    return QFileInfo(QString::fromUtf8(__FILE__))
        .dir()
        .filePath(QStringLiteral("references/%1.png").arg(QString::fromStdString(name)));
}

// One reference image: the name is both the PNG's file name and, with its dashes replaced, the
// name of the test.
struct Picture
{
    std::string name;
    SceneTemplateInfo info;
    SceneRenderContext::ColorTheme theme = SceneRenderContext::DeviceTheme;
    bool dotted = false;
};

// Lets GoogleTest show the case by name instead of dumping its bytes. It is found through the
// argument's type, so it has to stay in the namespace of Picture.
void PrintTo(const Picture &p, std::ostream *out)
{
    *out << p.name;
}

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TemplatePicture : public TemplateRendererTest, public testing::WithParamInterface<Picture>
{ };

TEST_P(TemplatePicture, MatchesItsReference)
{
    const Picture &p = GetParam();
    renderer().setTemplate(p.info);
    const QImage image = paint(p.theme, p.dotted);
    const QString path = referencePath(p.name);
    // In this mode the picture is written and the test returns without comparing, so a pass says
    // nothing about the match.
    if (qEnvironmentVariableIsSet("QZ_WRITE_TEMPLATE_PICTURES")) {
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(image.save(path));
        return;
    }
    const QImage reference(path);
    ASSERT_FALSE(reference.isNull()) << path.toStdString();
    // QImage equality also compares the format, and a loaded PNG need not have the painted one's.
    // With both as RGB32 the comparison covers size and colour of every pixel, with no tolerance.
    EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32),
              reference.convertToFormat(QImage::Format_RGB32))
        << path.toStdString();
}

// The builtIn() cases go through the template parser, the named() ones through patterns drawn by
// code. Adding a case needs a reference image of the same name, or its test fails on loading.
INSTANTIATE_TEST_SUITE_P(
    Templates, TemplatePicture,
    testing::Values(Picture {"lines-small", builtIn("P Lines small")},
                    Picture {"grid-small", builtIn("P Grid small")},
                    Picture {"grid-small-light", builtIn("P Grid small"),
                             SceneRenderContext::LightTheme},
                    Picture {"grid-small-dotted", builtIn("P Grid small"),
                             SceneRenderContext::DeviceTheme, true},
                    Picture {"dots-small", builtIn("P Dots small")},
                    Picture {"checklist", builtIn("P Checklist")},
                    Picture {"isometric", builtIn("P Isometric")},
                    Picture {"day-planner", builtIn("P Day planner")},
                    Picture {"hexagon-large", named("P Hexagon large")},
                    Picture {"hexagon-small", named("P Hexagon small")},
                    Picture {"calligraphy-large", named("P Calligraphy large")},
                    Picture {"calligraphy-medium", named("P Calligraphy medium")},
                    Picture {"calligraphy-medium-dotted", named("P Calligraphy medium"),
                             SceneRenderContext::DeviceTheme, true}),
    [](const auto &info) {
        // GoogleTest accepts only letters, digits and underscores here: "grid-small-dotted"
        // becomes "grid_small_dotted".
        std::string name = info.param.name;
        for (char &c : name)
            if (c == '-')
                c = '_';
        return name;
    });

} // namespace scenetemplaterenderertests
