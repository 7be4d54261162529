#pragma once

// Exports one document to files of one type below a destination the user chose. On the GUI
// thread it turns the destination into a concrete, non-clashing file or folder, gathers the
// document's own files for a bundle, and hands the export to the document's worker as one
// job. It reports the outcome through message(), the written files through filesReady(),
// and an export the user cancelled through abortedByUser().

#include "entry/documenttask.h"
#include "entry/documentworker-requests.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class ExportTask : public DocumentTask
{
    Q_OBJECT

public:
    ~ExportTask() override;

    void execute() override;

    DocumentWorkerExportSettings settings;

    // The first free "<folder>/<name>.<extension>", then "<name> (1).<extension>" and so on,
    // for a name made safe for a file name.
    static QString uniqueFilePath(const QString &folder, const QString &visibleName,
                                  const QString &extension);
    // The visible name with every character that a file name cannot carry replaced by "_".
    static QString safeFileName(QString name);

Q_SIGNALS:
    void filesReady(entry::Id id, QStringList paths);
    void abortedByUser(entry::Id id);
    void message(QString message);

public Q_SLOTS:
    // Results of other exports of the same document's worker (another task's, a share's)
    // are passed over.
    void onExportCompleted(quint64 jobId, entry::Id id, QStringList paths);

private:
    // False when the task ended here.
    bool resolveDestination();
    bool prepareBundle();
    void onExportFoundNothing(quint64 jobId);
    // What the person hears of an export that wrote nothing, with %1 for the document's name.
    QString failureText() const;
    // Removes the folder this task made for the export when nothing came into it.
    void dropEmptyFolder();

    void onExportCanceled();

    bool m_madeFolder = false;
    bool m_nothingToExport = false;
    // The document's exporting flag is cleared by every end of an export, and the document
    // hears of that end before this task does; only a clearing before the worker ended is
    // the person's cancel.
    bool m_cancelledByUser = false;
    std::shared_ptr<std::atomic_bool> m_workerEnded = std::make_shared<std::atomic_bool>(false);
    QMetaObject::Connection m_workerEndedConnection;
};
