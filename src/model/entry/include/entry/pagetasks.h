#pragma once

// The tasks that change a document's page list or page settings: add, copy within and
// between documents, delete, move, set a page's template and its paper size. Each asks the
// document's worker for one job; where the worker reports a result, the task brings the
// document up to date (page map, last opened page, page tags), stores it, requests its
// upload and announces the change through the document's signals. GUI thread.

#include "entry/documenttask.h"

#include "entryfile/pagetag.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

// Where the last opened page goes when the worker reports a change of the page list.
namespace pagetasks {
// Every new page at or before the last opened one pushes it on by one.
int lastPageAfterCopy(int last, const QList<int> &newPages);
// Removed pages before it pull it back; it stays inside the remaining pages.
int lastPageAfterDelete(int last, const QList<int> &removed, int pageCount);
// A moved last page follows the move; any other is shifted by the pages moved around it.
int lastPageAfterMove(int last, const QList<int> &from, const QList<int> &to);
} // namespace pagetasks

class AddPageTask : public DocumentTask
{
    Q_OBJECT

public:
    void execute() override;

    QUuid pageId;
    int insertIndex = -1;
    std::optional<QString> templateName;
    std::optional<QSizeF> paperSize;
    std::optional<int> paperSizeFromPage;

private:
    void onAdded(quint64 id, int page);
};

class CopyPagesTask : public DocumentTask
{
    Q_OBJECT

public:
    void execute() override;

    QList<int> pages;
    int position = 0;
    // The tags of the copied pages when the task was made.
    std::vector<PageTag> pageTags;

public Q_SLOTS:
    void onCopied(quint64 id, QList<int> newPages, QStringList sourceIds);

protected:
    void connectCopied();
};

class CopyExternalPagesTask : public CopyPagesTask
{
    Q_OBJECT

public:
    ~CopyExternalPagesTask() override;
    void execute() override;
    void finish() override;

    Locker<Document> source;
    QStringList sourcePageIds;
    QStringList sourceTemplates;
    bool sourcePagesLocked = false;
};

class DeletePagesTask : public DocumentTask
{
    Q_OBJECT

public:
    void execute() override;

    QList<int> pages;
    // The tags of the deleted pages when the task was made, which their deletion takes away;
    // a restore of the pages hands them back.
    std::vector<PageTag> pageTags;

private:
    void onRemoved(quint64 id, QList<int> removed, QStringList pageIds);
};

// Takes back a deletion of pages, or a move: the deleted pages come back with their files
// at the places they had, and the pages named in `order` go back into that order.
class RestorePagesTask : public DocumentTask
{
    Q_OBJECT

public:
    void execute() override;

    QStringList pageIds;
    QStringList order;
    // The tags the pages had when they were deleted.
    std::vector<PageTag> pageTags;

private:
    void onRestored(quint64 id, QList<int> restored, QStringList restoredIds);
};

class MovePagesTask : public DocumentTask
{
    Q_OBJECT

public:
    void execute() override;

    QList<int> pages;
    int position = 0;

private:
    void onMoved(quint64 id, QList<int> from, QList<int> to);
};

class SetPageTemplateTask : public DocumentTask
{
    Q_OBJECT

public:
    void execute() override;
    void finish() override;

    int page = -1;
    QString templateName;
    std::optional<QSizeF> paperSize;
};

class SetPaperSizeTask : public DocumentTask
{
    Q_OBJECT

public:
    void execute() override;
    void finish() override;

    int page = -1;
    QSizeF paperSize;
};

std::shared_ptr<AddPageTask> makeAddPageTask(std::shared_ptr<Document> document, int insertIndex,
                                             std::optional<QString> templateName,
                                             std::optional<QSizeF> paperSize,
                                             std::optional<int> paperSizeFromPage, QUuid pageId);
std::shared_ptr<CopyPagesTask> makeCopyPagesTask(std::shared_ptr<Document> document,
                                                 QList<int> pages, int position);
std::shared_ptr<CopyExternalPagesTask> makeCopyExternalPagesTask(std::shared_ptr<Document> source,
                                                                 std::shared_ptr<Document> target,
                                                                 QList<int> pages, int position);
std::shared_ptr<DeletePagesTask> makeDeletePagesTask(std::shared_ptr<Document> document,
                                                     QList<int> pages);
std::shared_ptr<RestorePagesTask> makeRestorePagesTask(std::shared_ptr<Document> document,
                                                       QStringList pageIds, QStringList order);
std::shared_ptr<MovePagesTask> makeMovePagesTask(std::shared_ptr<Document> document,
                                                 QList<int> pages, int destination);
std::shared_ptr<SetPageTemplateTask> makeSetPageTemplateTask(std::shared_ptr<Document> document,
                                                             int page, QString templateName,
                                                             std::optional<QSizeF> paperSize);
std::shared_ptr<SetPaperSizeTask> makeSetPaperSizeTask(std::shared_ptr<Document> document, int page,
                                                       QSizeF paperSize);
