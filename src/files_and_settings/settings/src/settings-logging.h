#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSettingsBase)
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
Q_DECLARE_LOGGING_CATEGORY(lcThumbnailSettings)

namespace pefm::libs::settings {
// Qt's "default" category, for the warnings that are not this library's own.
const QLoggingCategory &lcDefault();
} // namespace pefm::libs::settings
