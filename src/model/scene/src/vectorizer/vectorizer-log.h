#pragma once

#include <QLoggingCategory>

namespace scene::vectorizer {
// The page statistics (debug) and pages cut to a bounded raster (warning).
Q_DECLARE_LOGGING_CATEGORY(lcVectorizer)
} // namespace scene::vectorizer
