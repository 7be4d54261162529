#pragma once

// The page operations of the interface: adding pages with a template and a paper size,
// copying, moving and deleting pages within a document or between two, setting a page's
// template, the paper size of the quick-notes page, a document's view background filter,
// its book layout and its locality. GUI thread only.
//
// The controller never touches page files: each operation checks its documents here and
// starts one document task, or a sequence of them, whose work runs on the documents'
// worker threads. Every operation returns at once whether the work was started; those
// that take a callback call it, with no arguments, once the started work has finished,
// never after a refusal or a failure. Moving and deleting pages are refused while any task
// of this controller runs, so that page indices are never taken from a page list that is
// about to change.

#include "library/library.h"
#include "library/slumberinhibit.h"

#include "entry/document.h"
#include "entry/epublayout.h"

#include "entryfile/entry-id.h"

#include "navigation/iselectivesync.h"

#include "shared/tasktracker.h"

#include <QJSValue>
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace pefm::libs::library {

class DocumentController : public TaskTracker
{
    Q_OBJECT
    Q_PROPERTY(
        pefm::libs::library::Library *library READ library WRITE setLibrary NOTIFY libraryChanged)

public:
    // Vetoes sleep while the controller runs tasks.
    class Wakelock : public controller::SlumberInhibit
    {
    public:
        explicit Wakelock(const TaskTracker *controller)
            : controller::SlumberInhibit(controller, "pelloma.document.controller",
                                         "documentcontroller")
        { }
    };

    using Callback = std::function<void()>;
    using Locality = pefm::libs::navigation::ISelectiveSync::Locality;

    DocumentController();
    ~DocumentController() override;

    Library *library() const { return m_library.data(); }
    void setLibrary(Library *library);
    const ISlumberInhibit *slumberInhibit() const { return &m_wakelock; }

    // For QML: the ids are resolved in the library (which must be set) and handed to the
    // operations below.
    Q_INVOKABLE bool setTemplateForPage(entry::Id documentId, int page, QString templateName,
                                        QJSValue paperSize = QJSValue());
    Q_INVOKABLE bool addPageWithTemplateAndPageSize(entry::Id documentId, int insertIndex = -1,
                                                    QString templateName = {},
                                                    QSizeF explicitPaperSize = QSizeF(-1, -1),
                                                    QJSValue callback = QJSValue(),
                                                    QString pageUuid = {});
    Q_INVOKABLE bool addPageWithTemplateAndPaperSizeFromPage(entry::Id documentId,
                                                             int insertIndex = -1,
                                                             QString templateName = {},
                                                             int paperSizeFromPage = -1,
                                                             QJSValue jsCallback = QJSValue());
    Q_INVOKABLE bool movePages(entry::Id documentId, QList<int> pages, entry::Id targetId,
                               int position, QJSValue jsCallback = QJSValue());
    Q_INVOKABLE bool copyPages(entry::Id documentId, QList<int> pages, entry::Id targetId,
                               int position, QJSValue jsCallback = QJSValue());
    Q_INVOKABLE bool deletePages(entry::Id documentId, QList<int> pages,
                                 QJSValue jsCallback = QJSValue());
    // Takes back a deletion of pages (their ids) or a move (the page order before it).
    Q_INVOKABLE bool restorePages(entry::Id documentId, QStringList pageIds, QStringList order,
                                  QJSValue jsCallback = QJSValue());
    Q_INVOKABLE bool setViewBackgroundFilter(entry::Id documentId, QString value) const;
    Q_INVOKABLE bool setPaperSizeForJotleafPage(entry::Id documentId, QSizeF paperSize,
                                                QJSValue callback = QJSValue());

    // The operations themselves.
    bool addPage(const std::shared_ptr<Document> &document, int insertIndex,
                 std::optional<QString> templateName, std::optional<QSizeF> paperSize,
                 std::optional<int> paperSizeFromPage, Callback callback, QUuid pageUuid);
    bool copyPages(const std::shared_ptr<Document> &source, const QList<int> &pages,
                   const std::shared_ptr<Document> &target, int position, Callback callback = {});
    bool movePages(const std::shared_ptr<Document> &source, const QList<int> &pages,
                   const std::shared_ptr<Document> &target, int position, Callback callback);
    bool deletePages(const std::shared_ptr<Document> &document, const QList<int> &pages,
                     Callback callback);
    bool restorePages(const std::shared_ptr<Document> &document, const QStringList &pageIds,
                      const QStringList &order, Callback callback);
    bool setTemplateForPage(const std::shared_ptr<Document> &document, int page,
                            const QString &templateName, std::optional<QSizeF> paperSize);
    bool setPaperSizeForJotleafPage(const std::shared_ptr<Document> &document, QSizeF paperSize,
                                    QJSValue callback);
    bool setViewBackgroundFilter(const std::shared_ptr<Document> &document,
                                 const QString &value) const;
    bool setTextFormat(const std::shared_ptr<Document> &document,
                       const entry::file::EpubLayout &layout);
    bool requestLocality(const std::shared_ptr<Document> &document, Locality locality);

Q_SIGNALS:
    void libraryChanged();

private:
    std::shared_ptr<Document> unwrap(const entry::Id &id) const;
    static bool isEditable(Document &document);
    static bool hasEnoughDiskSpace(const QString &path);
    bool hasActiveTaskForDocument(const entry::Id &id) const;
    static void handleJSCallback(const QJSValue &callback);
    static Callback jsCallback(const QJSValue &callback);
    // Runs the task; the callback, when there is one, after the debug line once the task has
    // finished, while the task still counts as running.
    void start(const std::shared_ptr<Task> &task, const char *finishedLine, Callback callback);

    // In this order: the library pointer goes first, then the wakelock, then the tasks.
    Wakelock m_wakelock;
    QPointer<Library> m_library;
    // By document id: the tags that deletions of pages took away, until a restore of those
    // pages gives them back.
    std::map<QString, std::vector<PageTag>> m_deletedPageTags;
};

} // namespace pefm::libs::library
