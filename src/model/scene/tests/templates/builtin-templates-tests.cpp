/*
 * Walks the template catalogue in the resources and checks that its entries can be drawn. An entry
 * with a template file is parsed for its orientation, painted on a white page and judged by the
 * ink found there. An entry without one must be a name the renderer knows as a coded pattern, or
 * "Blank".
 */
#include "scene/templates/pagetemplate.h"
#include "scene/templates/scenetemplaterenderer.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using namespace scene::templates;

// An unopenable file gives empty bytes, which the catalogue test takes to mean that the entry has
// no template file.
QByteArray readBuiltinTemplateResource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Looks at one pixel in four, every second row and column, so the result is a sample and not the
// full ink count.
int inkedPixels(const QImage &image)
{
    int inked = 0;
    for (int y = 0; y < image.height(); y += 2) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 2)
            inked += qGray(line[x]) < 250 ? 1 : 0;
    }
    return inked;
}

// Every catalogue entry names a template that draws: a file of the catalogue's folder, or one
// of the patterns drawn by code. Only "Blank" is blank.
TEST(BuiltinTemplates, EveryCatalogueEntryDraws)
{
    const QJsonArray entries
        = QJsonDocument::fromJson(
              readBuiltinTemplateResource(QStringLiteral(":/templates/templates.json")))
              .object()
              .value(QLatin1String("templates"))
              .toArray();
    // Without this count an unreadable catalogue would give an empty array, and the loop would
    // pass without checking anything.
    ASSERT_EQ(entries.size(), 79);
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QString filename = entry.value(QLatin1String("filename")).toString();
        const bool landscape = entry.value(QLatin1String("landscape")).toBool();
        SCOPED_TRACE(filename.toStdString() + (landscape ? " landscape" : " portrait"));
        const QByteArray bytes
            = readBuiltinTemplateResource(QStringLiteral(":/templates/%1.template").arg(filename));
        if (bytes.isEmpty()) {
            SceneTemplateInfo info;
            info.name = filename;
            EXPECT_TRUE(filename == u"Blank"
                        || SceneTemplateRenderer::typeForName(info) != SceneTemplateRenderer::None);
            continue;
        }
        const QSizeF size = landscape ? QSizeF(1872, 1404) : QSizeF(1404, 1872);
        Parser parser(PageMetrics {size, QRectF(QPointF(-size.width() / 2, 0), size), 226});
        ASSERT_TRUE(parser.parse(bytes)) << parser.errorText().toStdString();
        QImage image(size.toSize(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        PaintContext context;
        context.painter = &painter;
        // Reaches one page beyond the image on every side; the image itself clips what falls
        // outside.
        context.visibleRect = QRectF(QPointF(-size.width(), -size.height()), size * 3);
        parser.root()->paint(context);
        painter.end();
        EXPECT_GT(inkedPixels(image), 200);
    }
}

} // namespace
