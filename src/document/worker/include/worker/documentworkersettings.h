#pragma once

// What every document worker of the process shares: one copy is held process-wide and
// handed to each worker as a job, so that a worker changes it only between jobs.

#include "scene/templates/scenetemplateinfo.h"

#include <QMetaType>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

struct DocumentWorkerSettings
{
    // 512 high, 512 × 1404 / 1872 wide.
    QSize thumbnailSize {384, 512};
    // Half the height of the 1404 × 1872 reference page.
    qreal maxTextWidth = 936.0;
    // A SceneTextItem::PreferredLayout; Medium.
    int defaultTextLayout = 1;
    bool runningOnDevice = false;
    // An empty check passes.
    std::function<bool()> hasSpaceForThumbnails;
    std::function<bool()> hasDiskSpace;
    std::function<bool()> hasEnoughMemory;
    // The application's templates by name; unset, pages keep whatever template they have.
    std::function<std::optional<SceneTemplateInfo>(const QString &)> templateInfoLookup;
};

Q_DECLARE_METATYPE(DocumentWorkerSettings)
