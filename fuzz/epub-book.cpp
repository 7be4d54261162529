// Opens arbitrary bytes as an EPUB book through the EPUB renderer, the way a document worker
// shows a book: the container and package, the style sheets and fonts, the table of contents
// and the layout of every fragment; then the first and the last page drawn small, a search of
// each page and the chapters. Every step ends with a result, never a crash, and stays within
// the bounds the engine sets on what a book claims.

#include "epub/epubrenderer.h"

#include "filesystem/file-system.h"

#include "fuzz-support.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

namespace {

void drawSmall(EPubRenderer &renderer, int page)
{
    const QSize size(140, 187);
    (void)renderer.renderToImage(page, size, {}, QSizeF(size));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzsupport::startGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 1 << 20)
        return 0;
    static FileSystem fileSystem;
    static QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("input.epub"));
    {
        QFile file(path);
        fuzzsupport::check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        fuzzsupport::check(file.write(reinterpret_cast<const char *>(data), qint64(size))
                           == qint64(size));
    }
    // The renderer keeps its layout beside the book; the next input is another book.
    QFile::remove(folder.filePath(QStringLiteral("input.epubindex")));

    EPubRenderer renderer;
    renderer.setSourcePath(path);
    if (!renderer.initialize())
        return 0;
    const int pages = renderer.pageCount();
    fuzzsupport::check(pages >= 0);
    for (const DocumentChapter &chapter : renderer.chapters())
        fuzzsupport::check(chapter.page >= 0 && chapter.page <= pages);
    if (pages > 0) {
        drawSmall(renderer, 0);
        drawSmall(renderer, pages - 1);
    }
    for (int page = 0; page < pages && page < 64; ++page) {
        const auto found = renderer.search(page, QStringLiteral("e a"));
        for (const PageSearchResult &hit : found.results)
            fuzzsupport::check(hit.page == page);
    }
    return 0;
}
