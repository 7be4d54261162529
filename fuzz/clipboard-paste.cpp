// Pasted content from other applications: the bounded image decoders over raw bytes (the
// clipboard's and the page's), the inline-image search and the resource-free HTML reader
// over the same bytes as HTML, with images taken and left out.

#include "scene/editing/clipboardimagesanitizer.h"
#include "scene/editing/htmlparser.h"
#include "ui/clipboardhtml.h"
#include "ui/clipboardimage.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static const bool platform = qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    (void)platform;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    clipboardimage::Limits limits;
    limits.maxPixels = 4 * 1000 * 1000;
    (void)clipboardimage::decode(bytes, limits);
    (void)decodeClipboardImage(bytes);
    const QString html = QString::fromUtf8(bytes);
    (void)clipboardimage::fromHtml(html, limits);
    (void)ClipboardHtml().parseHtml(html, 1);
    (void)HtmlParser::parseHtml(html, scene::TextContainer::ImageToggle::Enabled);
    return 0;
}
