/*
 * Enters the EPUB engine into the application's shared registries: one call adds a renderer
 * factory and a document kind factory under the ebook file type's key, and sets the cover
 * extractor.
 */
#include "epub/filekind.h"

#include "epub/bookfonts.h"
#include "epub/epubcontext.h"
#include "epub/epubdocumentkind.h"
#include "epub/epubrenderer.h"

#include "worker/registries.h"

#include "entryfile/filekinds.h"

namespace epub {

void registerFileKind()
{
    const QString key
        = entry::kinds::qs(entry::kinds::fileKind(entry::kinds::FileType::Ebook).key.value)
              .toString();
    rendererRegistry.add(key, [] {
        // Fonts are loaded when a renderer is made, not at registration.
        loadBookFonts();
        return std::make_unique<EPubRenderer>();
    });
    documentKindRegistry.add(key, [] { return std::make_unique<EpubDocumentKind>(); });
    coverExtractor = [](const QString &epubPath, const QString &thumbnailPath,
                        const std::function<bool()> &hasEnoughSpace) {
        loadBookFonts();
        return EPubContext::extractAndStoreCoverArtwork(epubPath, thumbnailPath, hasEnoughSpace);
    };
}

} // namespace epub
