#pragma once

// The single stroke file "<id>.lines" of old documents, turned into page files by the page
// code, which registers the converter. Loading a document converts it once.

#include "entryfile/entry-files.h"

#include <functional>
#include <optional>

// Loads the legacy lines (or their ".tmp" or ".backup" copy) into the document's page
// files; false when none of them loads.
using LegacyLinesConverter = std::function<bool(const entry::Files &files)>;
void setLegacyLinesConverter(LegacyLinesConverter converter);

bool hasLegacyLinesFile(const entry::Files &files);
// True at once without a legacy lines file; nothing when there is one but no converter
// is registered, so that the document is not marked as failed for good.
std::optional<bool> convertLegacyLines(const entry::Files &files);
