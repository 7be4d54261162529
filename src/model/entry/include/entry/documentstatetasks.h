#pragma once

// Tasks that change or query a document's state rather than its page list: open it with a
// password, load its table of contents, ask sync for a new locality (for cloud-only, after
// the document's worker is gone), carry out the worker's deferred work now, and apply a new
// book layout. GUI thread.

#include "entry/documentchapter.h"
#include "entry/documenttask.h"
#include "entry/epublayout.h"

#include "navigation/iselectivesync.h"

#include <QBasicTimer>
#include <QList>

#include <memory>

class PasswordTask : public DocumentTask
{
    Q_OBJECT

public:
    void execute() override;
    void finish() override;

    // Never logged.
    QString password;
};

class LoadToCTask : public DocumentTask
{
    Q_OBJECT

public:
    void execute() override;

Q_SIGNALS:
    void tableOfContentsUpdated(QList<DocumentChapter> results);
};

class RequestLocalityTask : public DocumentTask
{
    Q_OBJECT

public:
    void execute() override;

    pefm::libs::navigation::ISelectiveSync::Locality locality
        = pefm::libs::navigation::ISelectiveSync::Locality::Synced;
    qint64 retryIntervalMs = 500;
    int maximumAttempts = 10;
    int attempts = 0;

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void attempt();
    void requestLocality();

    QBasicTimer m_retry;
};

class RequestCompleteDeferredTask : public DocumentTask
{
    Q_OBJECT

public:
    void execute() override;
};

class TextFormattingTask : public DocumentTask
{
    Q_OBJECT

public:
    void execute() override;
    void finish() override;

    entry::file::EpubLayout layout;
};

std::shared_ptr<PasswordTask> makePasswordTask(std::shared_ptr<Document> document,
                                               QString password);
std::shared_ptr<LoadToCTask> makeLoadToCTask(std::shared_ptr<Document> document);
std::shared_ptr<RequestCompleteDeferredTask>
makeRequestCompleteDeferredTask(std::shared_ptr<Document> document);
std::shared_ptr<RequestLocalityTask>
makeRequestLocalityTask(std::shared_ptr<Document> document,
                        pefm::libs::navigation::ISelectiveSync::Locality locality);
