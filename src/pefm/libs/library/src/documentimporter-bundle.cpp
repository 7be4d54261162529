/*
 * Answers every bundle import with a logged warning and an empty ImportedDocument, using neither
 * the snapshot nor the source.
 */
#include "library/documentimporter.h"

#include "librarycontrollers-log.h"

namespace pefm::libs::library {

DocumentImporter::ImportedDocument DocumentImporter::importBundle(const LibrarySnapshot &,
                                                                  const QUrl &url, const Source &)
{
    LOG_WARNING(lcDocumentImporter, "Could not open bundle {}", url.url());
    return {};
}

} // namespace pefm::libs::library
