// The page template parser and its expression evaluator on arbitrary bytes, and painting of
// whatever it accepts: over the page, over an area far from it and over an area as large
// as a scene can ask for, so that repetition, nesting and text cannot overflow, hang or
// grow without bound.

#include "fuzz-support.h"

#include "scene/templates/pagetemplate.h"

#include <QImage>
#include <QPainter>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzsupport::startGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    using namespace scene::templates;
    Parser parser({QSizeF(1404, 1872), QRectF(-936, 0, 1872, 1404), 226});
    if (!parser.parse(input)) {
        fuzzsupport::check(!parser.root());
        return 0;
    }
    const std::shared_ptr<const Root> root = parser.root();
    fuzzsupport::check(root != nullptr);

    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    for (const QRectF &area : {QRectF(0, 0, 1404, 1872), QRectF(-5e8, 3e8, 300, 300),
                               QRectF(-536870911, -536870911, 1073741822, 1073741822)}) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(64.0 / area.width(), 64.0 / area.height());
        painter.translate(-area.topLeft());
        PaintContext context {&painter, area};
        context.budget = 20000;
        root->paint(context);
        fuzzsupport::check(context.budget >= 0);
        fuzzsupport::check(context.visibleRect == area);
    }
    return 0;
}
