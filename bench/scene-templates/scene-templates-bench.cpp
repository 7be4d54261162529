// The project's small grid template (an endless grid of 52-unit cells) painted into a
// 1404 x 1872 page image, antialiased as the render pass paints it: per operation, one
// paint of the whole page. The tree is parsed once before, as the template cache keeps it.
//
// Checked once: the grid's lines cross the page in both directions.

#include "scene/model/scene.h"
#include "scene/render/scenerendercontext.h"
#include "scene/templates/scenetemplaterenderer.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

bool gridPainted(const QImage &image)
{
    int darkColumns = 0, darkRows = 0;
    for (int x = 0; x < image.width(); ++x)
        darkColumns += qGray(image.pixel(x, 900)) < 250;
    for (int y = 0; y < image.height(); ++y)
        darkRows += qGray(image.pixel(700, y)) < 250;
    return darkColumns > 20 && darkRows > 20;
}

void BM_PaintGridTemplateIntoPage(benchmark::State &state)
{
    Scene scene {scene::makeSceneHelpers};
    SceneTemplateInfo info;
    info.name = QStringLiteral("P Grid small");
    info.templatePath = QStringLiteral(":/templates/P Grid small.template");
    SceneTemplateRenderer &renderer = *scene.templateRenderer();
    renderer.setTemplate(info);
    if (renderer.type() != SceneTemplateRenderer::CustomTemplate) {
        state.SkipWithError("the grid template did not load");
        return;
    }
    QImage image(1404, 1872, QImage::Format_ARGB32_Premultiplied);
    const QRectF page(-702, 0, 1404, 1872);
    bool checked = false;
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(702, 0);
        renderer.paintTemplate(&painter, page, SceneRenderContext::DeviceTheme, false);
        painter.end();
        if (!checked) {
            checked = true;
            if (!gridPainted(image)) {
                state.SkipWithError("the grid is not on the page");
                break;
            }
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PaintGridTemplateIntoPage)->Unit(benchmark::kMillisecond);

} // namespace
