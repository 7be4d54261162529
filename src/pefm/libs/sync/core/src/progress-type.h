#pragma once

#include "shared/enum-names.h"

#include <QMetaType>

#include <cstdint>

namespace qzsync {

// The direction of a transfer; the sync interface shows a document as downloading for any
// value other than Upload.
#define QZ_SYNC_PROGRESS_TYPE_LIST(X) X(Upload, 0) X(Download, 1)
// moc cannot expand the enumerator list: it only needs the name.
#ifndef Q_MOC_RUN
enum class ProgressType : std::int32_t { QZ_SYNC_PROGRESS_TYPE_LIST(QZ_ENUMERATOR) };
QZ_ENUM_NAMES(ProgressType, QZ_SYNC_PROGRESS_TYPE_LIST)
#endif

} // namespace qzsync

Q_DECLARE_METATYPE(qzsync::ProgressType)
