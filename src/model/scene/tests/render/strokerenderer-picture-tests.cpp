/*
 * Draws one sample stroke for each listed mix of tool, colour, antialiasing and image format and
 * compares it pixel by pixel with a stored PNG. With QZ_WRITE_STROKE_PICTURES set, the same test
 * writes the reference and returns, so such a run compares nothing. A picture's name serves both
 * as its file name and, slightly changed, as its test name, so it has to be unique in the list.
 */
#include "render/strokerenderer-test-support.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace strokerendererpicturetests {

using stroketest::line;
using stroketest::point;

// References made once with QZ_WRITE_STROKE_PICTURES set, checked by eye, and committed.
QString referencePath(const QString &name)
{
    // The path starts from this source file as the compiler saw it, so the working directory does
    // not matter, but the source tree has to be in place when the tests run.
    return QFileInfo(QString::fromUtf8(__FILE__))
        .dir()
        .filePath(QStringLiteral("strokes/") + name + QStringLiteral(".png"));
}

struct Picture
{
    const char *name;
    Line::Tool tool;
    Line::Color color;
    bool antialiasing;
    QImage::Format format;
};

class StrokePictureTest : public testing::TestWithParam<Picture>
{ };

// One curved stroke that speeds up and presses harder along its way.
Line sampleStroke(Line::Tool tool, Line::Color color)
{
    Line l = line(tool, {}, color);
    // Seventeen points. Halfway, at i = 8, t is 0.5, which gives x 32, width value 28, pressure
    // 155 and speed 80. With x from 6 to 58 and y between 7 and 25, the points stay inside the 64
    // by 32 image.
    for (int i = 0; i <= 16; ++i) {
        const float t = static_cast<float>(i) / 16.0f;
        const float x = 6.0f + 52.0f * t;
        const float y = 16.0f + 9.0f * std::sin(t * 5.5f);
        l.points.append(point(x, y, static_cast<quint16>(16 + 24 * t),
                              static_cast<quint8>(60 + 190 * t), static_cast<quint16>(i * 10)));
    }
    return l;
}

TEST_P(StrokePictureTest, MatchesItsReference)
{
    const Picture &p = GetParam();
    QImage image(64, 32, p.format);
    // A new QImage has undefined pixels, so it must be filled before drawing.
    image.fill(QColor(250, 248, 240));
    stroketest::drawWhole(image, sampleStroke(p.tool, p.color), {}, p.antialiasing);
    const QString path = referencePath(QString::fromLatin1(p.name));
    if (qEnvironmentVariableIsSet("QZ_WRITE_STROKE_PICTURES")) {
        // Saving does not create directories, so the first reference needs this.
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(image.save(path));
        return;
    }
    const QImage reference(path);
    // A file that is missing or cannot be read gives a null image; stopping here names the path.
    ASSERT_FALSE(reference.isNull()) << path.toStdString();
    // QImage counts images of different formats as unequal, and a loaded PNG need not have the
    // format that was drawn in, so both are brought to one format first.
    EXPECT_EQ(image.convertToFormat(QImage::Format_ARGB32),
              reference.convertToFormat(QImage::Format_ARGB32))
        << path.toStdString();
}

const auto kArgb = QImage::Format_ARGB32_Premultiplied;
const auto kRgb16 = QImage::Format_RGB16;

INSTANTIATE_TEST_SUITE_P(
    Tools, StrokePictureTest,
    testing::Values(
        Picture {"brush-gray", Line::Paintbrush, Line::Gray, false, kArgb},
        Picture {"brush-black", Line::Paintbrush, Line::Black, false, kArgb},
        Picture {"pencil", Line::Pencil, Line::Black, false, kArgb},
        Picture {"ballpoint", Line::Ballpoint, Line::Blue, false, kArgb},
        Picture {"marker", Line::Marker, Line::Red, false, kArgb},
        Picture {"fineliner", Line::Fineliner, Line::Black, false, kArgb},
        Picture {"highlighter", Line::Highlighter, Line::HighlighterYellow, false, kArgb},
        Picture {"eraser", Line::Eraser, Line::Black, false, kArgb},
        Picture {"sharppencil", Line::SharpPencil, Line::Black, false, kArgb},
        Picture {"erasesection", Line::EraseSection, Line::Black, false, kArgb},
        Picture {"brushv2", Line::Paintbrushv2, Line::Blue, false, kArgb},
        Picture {"sharppencilv2", Line::SharpPencilv2, Line::Black, false, kArgb},
        Picture {"pencilv2", Line::Pencilv2, Line::Black, false, kArgb},
        Picture {"pencilv2-16", Line::Pencilv2, Line::Black, false, kRgb16},
        Picture {"ballpointv2", Line::Ballpointv2, Line::Black, false, kArgb},
        Picture {"ballpointv2-aa", Line::Ballpointv2, Line::Blue, true, kArgb},
        Picture {"markerv2", Line::Markerv2, Line::Red, false, kArgb},
        Picture {"finelinerv2-aa", Line::Finelinerv2, Line::Black, true, kArgb},
        Picture {"finelinerv2-aa-16", Line::Finelinerv2, Line::Black, true, kRgb16},
        Picture {"highlighterv2-aa", Line::Highlighterv2, Line::HighlighterGray, true, kArgb},
        Picture {"solidpen", Line::SolidPen, Line::Green, false, kArgb},
        Picture {"calligraphy-aa", Line::Calligraphy, Line::Magenta, true, kArgb},
        Picture {"maskederaser", Line::MaskedEraser, Line::Black, false, kArgb},
        Picture {"shadingmarker", Line::ShadingMarker, Line::Blue, false, kArgb},
        Picture {"shadingmarker-16", Line::ShadingMarker, Line::Gray, false, kRgb16},
        Picture {"undefined", Line::Undefined, Line::Black, false, kArgb}),
    [](const testing::TestParamInfo<Picture> &info) {
        // Test names may not contain a hyphen, so pencilv2-16 becomes pencilv2_16. Two names that
        // differ only in hyphen and underscore would collide.
        std::string name = info.param.name;
        for (char &c : name)
            if (c == '-')
                c = '_';
        return name;
    });

} // namespace strokerendererpicturetests
