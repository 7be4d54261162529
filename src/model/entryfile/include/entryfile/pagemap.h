#pragma once

// The ordered page list of a document as a replicated value: which pages exist, in which
// order, and per page its template, its redirection into the source document, its scroll
// position and its modification time. Every value carries a last-writer-wins timestamp of
// the author who wrote it (crdt::List, crdt::LwwRegister), so the page maps of two devices,
// or of the GUI side and the document worker, merge without a central authority.
//
// Its JSON form is the object under "cPages" of a document's content file:
//
//   {"uuids": [{"first": <author uuid>, "second": <index>}, ...],
//    "pages": [{"id": <page id>, "idx": {"timestamp": "3:12", "value": "bc"},
//               "deleted": {...}, "redir": {...}, "template": {...},
//               "verticalScroll": {...}, "scrollTime": {...}, "modifed": "<ms>"}, ...],
//    "original": {"timestamp": ..., "value": <count>},
//    "lastOpened": {"timestamp": ..., "value": <page id>}}
//
// Keys it does not know are kept and written back, at the top level and per page.
// Deleted pages are never purged: they stay as tombstones and are written after the
// visible ones. A page map is not thread-safe; each holder keeps its own and they exchange
// copies.

#include "crdt/list.h"
#include "crdt/lwwregister.h"
#include "crdt/uuid.h"
#include "crdt/uuidindexmap.h"

#include "shared/enum-names.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// One open page of a document, held by the document worker.
class Page;

#define QZ_INSERT_MODES(X) X(Normal, 0) X(Recovered, 1)
// A page put back by recovery writes with one counter less, so that the same page
// inserted normally on another device wins over it.
enum class InsertMode : std::int32_t { QZ_INSERT_MODES(QZ_ENUMERATOR) };
QZ_ENUM_NAMES(InsertMode, QZ_INSERT_MODES)
#undef QZ_INSERT_MODES

class PageMap
{
public:
    using PageList = crdt::List<QString>;
    using MergeResult = PageList::MergeResult;

    class PageData : public PageList::ListItem
    {
    public:
        explicit PageData(QString id) : ListItem(std::move(id)) { }

        MergeItemResult merge(const std::shared_ptr<ListItem> &other,
                              const crdt::UuidIndexMap &authors) override;
        bool equals(const ListItem &other) const override;
        // Keeps the order, deletion, redirection and template; what a copy of the page
        // map leaves out (scroll, modification time, unknown keys) a merge brings back.
        std::shared_ptr<ListItem> clone() const override;

        // Merges one page object, its timestamps' author indices translated by remap.
        MergeItemResult loadJson(const QJsonObject &page, const crdt::IndexRemap &remap,
                                 const crdt::UuidIndexMap &authors);
        QJsonObject toJson() const;

        // The source document's page this page shows; -1 for a page the user added.
        crdt::LwwRegister<std::int32_t> redir {-1, {}};
        crdt::LwwRegister<QString> templateName;
        crdt::LwwRegister<double> verticalScroll;
        // When verticalScroll was set, as ISO 8601 UTC text.
        crdt::LwwRegister<QString> scrollTime;
        // Milliseconds since the epoch; only grows through loads and merges.
        std::optional<qint64> modified;
        QJsonObject extra;
        // The document worker's runtime state, never stored or copied.
        std::shared_ptr<Page> loadedPage;
        int cacheCount = 0;

    private:
        // Keeps the later of the two times; false when the page already had it.
        bool takeLaterModification(qint64 time);
    };
    using PagePointer = std::shared_ptr<PageData>;

    PageMap();
    // Empty, with the author entered: the first author of an empty table gets index 1.
    explicit PageMap(const crdt::Uuid &author);
    PageMap(const PageMap &other);
    PageMap &operator=(const PageMap &other);
    // A map handed on (to a new worker) keeps its pages, none copied.
    PageMap(PageMap &&other) noexcept;
    PageMap &operator=(PageMap &&other) noexcept;
    ~PageMap();

    // The author of every later write; enters the UUID into the author table.
    void setAuthor(const crdt::Uuid &uuid);
    const crdt::Uuid &authorUuid() const { return m_authorUuid; }
    std::uint16_t author() const { return m_author; }
    const crdt::UuidIndexMap &authors() const { return m_authors; }
    const PageList &pages() const { return m_pages; }

    // Content whose authors find no room in this map's author table is not taken in at all
    // (a warning, an empty result): its ids would otherwise name other authors.
    MergeResult loadJson(const QJsonObject &json);
    QJsonObject toJson() const;
    // Other is only read. Author tables that number an author differently go through JSON.
    // Refused like loadJson when other's authors find no room here.
    MergeResult merge(const PageMap &other);

    int pageCount() const { return static_cast<int>(m_pages.size()); }
    // Any page, deleted ones included.
    bool hasPages() const { return !m_pages.all().empty(); }
    // Index-taking queries give an empty value for an invalid index.
    QString pageIdAt(int index) const;
    // -1 for an unknown or deleted page.
    int indexOf(const QString &id) const;
    QList<QString> pageIds() const;
    QList<QString> templates() const;
    QList<int> redirections() const;
    QString templateAt(int index) const;
    int redirectionAt(int index) const;
    QList<QString> deletedPageIds() const;
    int originalPageCount() const { return m_original.value; }
    // -1 when never set or when its page is not visible.
    int lastOpenedPage() const;
    std::optional<qint64> modifiedTime(const QString &id) const;
    // Empty once the scroll is more than a week old.
    std::optional<double> verticalScrollAt(int index) const;

    // Builds the map from the lists of an older content file.
    void initializePages(const QList<QString> &ids, const QList<QString> &templates,
                         const QList<int> &redirections, qint64 originalPageCount,
                         bool isUsingRedirectionMap);
    void addPage(const QString &id, const QString &templateName, int redirection, InsertMode mode);
    // Nothing happens for a page id the map knows, deleted or not, or for one that is not a
    // page id.
    void insertPage(int index, const QString &id, const QString &templateName, int redirection,
                    InsertMode mode);
    void deletePage(int index);
    // Undoes the deletion of a page; false when the page is unknown or not deleted.
    bool restorePage(const QString &id);
    // insertIndex counts in the order before the move; nothing moves for an index out of
    // range.
    void movePages(const QList<int> &indices, int insertIndex);
    // Brings the map to newCount pages of the source document; with keepInsertedPages the
    // pages the user inserted stay at their relative place.
    void resizePages(int newCount, bool keepInsertedPages);
    void resetRedirections();
    void setLastOpenedPage(int index);
    void setModifiedTime(const QString &id, qint64 time);
    void setTemplate(int index, const QString &name);
    void setRedirection(int index, int redirection);
    void setVerticalScroll(int index, double y);

    // The document worker's bookkeeping; unknown ids and invalid indices change nothing.
    PagePointer retainPage(const QString &id);
    // True when the last holder let go.
    bool releaseRetain(const QString &id);
    int cacheCount(const QString &id) const;
    bool isPageCached(int index) const;
    std::shared_ptr<Page> loadedPageAt(int index) const;
    void setLoadedPageAt(int index, std::shared_ptr<Page> page);
    void releaseLoadedPage(const QString &id);
    void releaseLoadedPageAt(int index);

private:
    PagePointer pageAt(int index) const;
    PagePointer findPage(const QString &id) const;
    // After a load or merge hid the last opened page: back to the page opened before.
    void keepLastOpenedVisible(int previousIndex, const QString &previousId);

    crdt::UuidIndexMap m_authors;
    std::uint16_t m_author = 0;
    crdt::Uuid m_authorUuid;
    PageList m_pages;
    crdt::LwwRegister<std::int32_t> m_original {-1, {}};
    crdt::LwwRegister<QString> m_lastOpened;
    QJsonObject m_extra;
};
