/*
 * Defines the defaulted destructors of these six classes out of line, so that this translation
 * unit emits them.
 */
#include "libraryview/libraryexplorer.h"

namespace pefm::libs::library {

EntityAction::~EntityAction() = default;
EntityOpen::~EntityOpen() = default;
EntityInfo::~EntityInfo() = default;
Export::~Export() = default;

} // namespace pefm::libs::library

LibraryExplorer::~LibraryExplorer() = default;
LibrarySearcher::~LibrarySearcher() = default;
