#include "exporttempfolder.h"

#include "worker-log.h"

#include "shared/log.h"

#include <QDir>
#include <QTemporaryDir>

QString exportTempFolder()
{
    // QTemporaryDir makes the folder with mode 0700 under a random name.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/qz-export-XXXXXX"));
    if (!folder.isValid()) {
        LOG_WARNING(lcWorkerFactory, "failed to make the export folder: {}", folder.errorString());
        return QString();
    }
    return folder.path();
}
