#pragma once

// A document's page list. The current format keeps a page map; the older one a page id
// list with side lists of templates and redirections. Which of the two answers is decided
// per call: the page map as soon as it holds any page. Beside them: the page count, the page
// map the worker hands over (taken from the worker thread under its own mutex) and the pages
// edited since they were last stored (under a mutex of their own too).

#include "entryfile/pageidlist.h"
#include "entryfile/pagemap.h"

#include "crdt/uuid.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <mutex>
#include <optional>

class DocumentPageList
{
public:
    // What a merge of the handed-over page map changed; nothing merged: all false.
    struct Merge
    {
        bool merged = false;
        bool pagesChanged = false;
        bool templatesChanged = false;
        int pageCount = 0;
    };

    explicit DocumentPageList(const crdt::Uuid &author);

    int count() const { return m_count; }
    bool hasPageMap() const { return m_pageMap.hasPages(); }
    // The older lists name every page by an id.
    bool hasValidPageIdList() const;
    const PageMap &pageMap() const { return m_pageMap; }
    const PageIdList &pageIdList() const { return m_idList; }
    QString pageIdAt(int index) const;
    QStringList pageIds() const;
    int pageNumberFromId(const QString &id) const;
    // The page map's, or without one the given one recorded in the metadata.
    int lastOpenedPage(int recorded) const;
    int originalPageCount() const;
    QList<int> redirections() const;
    // Not a page of an imported file; every page of a notebook is answered by the caller.
    bool isNotepage(int index) const;
    QStringList templates() const;
    std::optional<double> scrollPosition(int index) const;
    // Blank for a page out of range.
    QString templateForPage(int index) const;

    // The older lists, as given (no templates: none named).
    void setLists(const QStringList &ids, const QStringList &templateNames,
                  const QList<int> &redirections);
    // Every template place up to count, each with a name.
    void setTemplateCount(int count);
    // Moves the older lists into the page map; recorded: the metadata's last opened page.
    void ensurePageMap(bool notebook, int recorded);
    // A new count: the page map only grows; currentFormat: a document of the current
    // format without valid older lists gets a page map.
    void resize(int pageCount, bool currentFormat, bool imported);
    // Older lists shorter than the count get the missing places; whether any was missing.
    bool fillListsToCount();
    void setLastOpenedPage(int page) { m_pageMap.setLastOpenedPage(page); }
    void setScrollPosition(int index, double position)
    {
        m_pageMap.setVerticalScroll(index, position);
    }
    void setModifiedTime(const QString &pageId, qint64 time)
    {
        m_pageMap.setModifiedTime(pageId, time);
    }
    void resetRedirections() { m_pageMap.resetRedirections(); }

    // The content file's lists of format 1: whether the page ids changed.
    bool readVersion1(const QJsonObject &content, bool notebook);
    // The content file's page map of format 2: whether it changed the map.
    bool readVersion2(const QJsonObject &content);
    // The templates of the older page-data file, one a line, up to the page count; the last
    // fills what the file lacks.
    void readPageData(const QStringList &lines);

    // The ids the older list gives the numbered page files; newIds: the ids made for pages
    // without one, by page number.
    QString listedIdAt(int number) const { return m_idList.at(number); }
    void appendListedIds(const std::map<int, QString> &newIds);
    int listedCount() const { return m_idList.count(); }
    bool listsId(const QString &pageId) const { return m_idList.contains(pageId); }
    void appendListedId(const QString &pageId) { m_idList.append(pageId); }
    // A deleted page of the page map back in it; whether it came back.
    bool restorePage(const QString &pageId) { return m_pageMap.restorePage(pageId); }

    void clearLists();
    void resetPageMap() { m_pageMap = PageMap(m_author); }
    // A clone's pages: the source's count and page map, under new page ids written anew by
    // this list's author. Answers the renames, old id to new.
    std::map<QString, QString> copyWithNewIds(const DocumentPageList &source);

    void setPending(PageMap map);
    Merge mergePending();

    void setDirty(const QString &pageId);
    bool clearDirty(const QString &pageId);
    bool isDirty(const QString &pageId) const;

private:
    const crdt::Uuid m_author;
    int m_count = 0;
    PageMap m_pageMap;
    PageIdList m_idList;
    QStringList m_templates;
    QList<int> m_redirections;
    int m_originalCount = -1;

    std::mutex m_pendingMutex;
    bool m_hasPending = false;
    PageMap m_pending;

    mutable std::mutex m_dirtyMutex;
    QSet<QString> m_dirty;
};
