#include "entry/exporttask.h"

#include "entry-log.h"

#include "entry/exportformats.h"

#include "filesystem/file-system.h"
#include "filesystem/private-files.h"

#include <QCoreApplication>

QString ExportTask::safeFileName(QString name)
{
    static const QString forbidden = QStringLiteral(".\\/:*?\"<>|");
    for (QChar &c : name) {
        if (forbidden.contains(c))
            c = u'_';
    }
    return name;
}

QString ExportTask::uniqueFilePath(const QString &folder, const QString &visibleName,
                                   const QString &extension)
{
    FileSystem &fileSystem = FileSystem::instance();
    const QString name = safeFileName(visibleName);
    const auto inFolder = [&](const QString &counter) {
        return folder + QLatin1Char('/')
            + FileSystem::fitFileName(name, counter + QLatin1Char('.') + extension);
    };
    QString candidate = inFolder({});
    for (int n = 1; fileSystem.exists(candidate); ++n)
        candidate = inFolder(QStringLiteral(" (%1)").arg(n));
    return candidate;
}

bool ExportTask::prepareBundle()
{
    Document &document = *m_document;
    document.store();
    FileSystem &fileSystem = FileSystem::instance();
    const entry::Files &files = document.files();
    const QByteArray metadata = fileSystem.readFile(files.metadataPath(), FileSystem::MaxReadSize);
    const QByteArray content = fileSystem.readFile(files.contentPath(), FileSystem::MaxReadSize);
    const QByteArray pageData = fileSystem.readFile(files.pageDataPath(), FileSystem::MaxReadSize);
    if (metadata.isEmpty() || content.isEmpty()) {
        Q_EMIT message(tr("Unable to export document"));
        LOG_WARNING(lcEntryTasks, "Bundle export missing files, .metadata size={} .content size={}",
                    metadata.size(), content.size());
        finish();
        return false;
    }
    settings.metadataBytes = metadata;
    settings.contentBytes = content;
    // The current format keeps the page list in the content file.
    if (!pageData.isEmpty() && document.formatVersion() == 1)
        settings.pageDataBytes = pageData;
    return true;
}

bool ExportTask::resolveDestination()
{
    FileSystem &fileSystem = FileSystem::instance();
    const QString name = m_document->visibleName();
    const ExportFormat *format = exportFormat(settings.type);
    switch (format ? format->destination : ExportDestination::PageFolder) {
    case ExportDestination::File:
        if (fileSystem.isDir(settings.path))
            settings.path = uniqueFilePath(settings.path, name, format->extension);
        return true;
    case ExportDestination::Bundle:
        if (!settings.path.endsWith(QLatin1Char('.') + format->extension)
            || fileSystem.isDir(settings.path))
            settings.path = uniqueFilePath(settings.path, name, format->extension);
        return prepareBundle();
    case ExportDestination::PageFolder:
        break;
    }
    const QString base = safeFileName(name);
    const auto inFolder = [&](const QString &counter) {
        return settings.path + QLatin1Char('/') + FileSystem::fitFileName(base, counter);
    };
    QString folder = inFolder({});
    // An existing empty folder is reused.
    for (int n = 1; fileSystem.isDir(folder)
         && !fileSystem.entryList(folder, {}, FileSystem::Files | FileSystem::Dirs).isEmpty();
         ++n)
        folder = inFolder(QStringLiteral(" (%1)").arg(n));
    settings.path = folder;
    m_madeFolder = !fileSystem.isDir(folder);
    if (!fileSystem.mkpath(folder)) {
        m_madeFolder = false;
        Q_EMIT message(tr("Unable to create '%1'").arg(folder));
        finish();
        return false;
    }
    return true;
}

ExportTask::~ExportTask()
{
    disconnect(m_workerEndedConnection);
}

void ExportTask::execute()
{
    if (!resolveDestination())
        return;
    if (!initWorker())
        return;
    // Marked on the worker's thread as it sends the end, ahead of this task's own deliveries.
    m_workerEndedConnection = connect(worker().get(), &IDocumentWorker::exportFinished,
                                      [ended = m_workerEnded] { ended->store(true); });
    connect(m_document.object().get(), &Entry::exportCanceled, this, &ExportTask::onExportCanceled);
    // Both come from the worker's thread in the order they were sent.
    connect(worker().get(), &IDocumentWorker::exportFoundNothing, this,
            &ExportTask::onExportFoundNothing, Qt::AutoConnection);
    connect(worker().get(), &IDocumentWorker::exportFinished, this, &ExportTask::onExportCompleted,
            Qt::AutoConnection);
    // Without a password of its own the export uses the worker's, the one the document was
    // opened with; an empty one would lock the worker out of the document for this export
    // and every later render. A password of its own is no try of the document's: its
    // refusal is the export's, not that of a password the person typed to open the document.
    if (!settings.password.isEmpty())
        worker()->setPassword(settings.password, 0);
    // The settings carry the password: their content stays out of the log.
    LOG_INFO(lcEntryTasks, "Exporting {} as type {}", m_document->id(),
             static_cast<int>(settings.type));
    finishLater([this] { return worker()->requestExportDocument(settings); });
}

void ExportTask::onExportCompleted(quint64 jobId, entry::Id id, QStringList paths)
{
    if (!isAwaitedJob(jobId))
        return;
    const QString name = m_document->visibleName();
    // The person's own folder: what lands there is theirs to share as any file they make.
    if (m_madeFolder)
        privatefiles::giveUsualModes(settings.path);
    for (const QString &path : paths)
        privatefiles::giveUsualModes(path);
    if (!paths.isEmpty()) {
        if (FileSystem::instance().exists(settings.path))
            Q_EMIT message(tr("Finished exporting '%1' to '%2'").arg(name, settings.path));
        else
            Q_EMIT message(tr("Unable to export '%1'").arg(name));
    } else {
        dropEmptyFolder();
        if (m_cancelledByUser) {
            Q_EMIT abortedByUser(id);
            return;
        }
        // A document whose password was refused or forgotten opens for nothing, an export
        // neither: the person is told what to do about it.
        Q_EMIT message(m_document->lockedByPassword()
                           ? tr("Unable to export %1: it needs its password. Open it with its "
                                "password, then export it again.")
                                 .arg(name)
                           : failureText().arg(name));
    }
    Q_EMIT filesReady(id, paths);
}

QString ExportTask::failureText() const
{
    const ExportFormat *format = exportFormat(settings.type);
    if (!format)
        return {};
    const char *text = m_nothingToExport && format->nothingToExportText
        ? format->nothingToExportText
        : format->failureText;
    return QCoreApplication::translate("ExportTask", text);
}

void ExportTask::onExportCanceled()
{
    // The document hears of the worker's end through a connection made before this task's
    // mark, and may clear its flag before the worker's thread gets to set the mark.
    if (!m_workerEnded->load() && !m_document->isEndingExport())
        m_cancelledByUser = true;
}

void ExportTask::onExportFoundNothing(quint64 jobId)
{
    if (isAwaitedJob(jobId))
        m_nothingToExport = true;
}

void ExportTask::dropEmptyFolder()
{
    if (!m_madeFolder)
        return;
    m_madeFolder = false;
    FileSystem &fileSystem = FileSystem::instance();
    if (fileSystem.isDir(settings.path)
        && fileSystem
               .entryList(settings.path, {},
                          FileSystem::Files | FileSystem::Dirs | FileSystem::Hidden)
               .isEmpty()
        && !fileSystem.remove(settings.path))
        LOG_WARNING(lcEntryTasks, "failed to remove the empty export folder {}", settings.path);
}
