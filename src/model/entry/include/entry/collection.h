#pragma once

// A folder of the library: an entry that holds child entries (documents, templates and
// further folders) and keeps its tags in its ".content" file. Its status is the most urgent
// one below it and its last-modified time the newest one below it, both cached until
// invalidated. Children are held strongly and know their folder only weakly, so a folder
// never stays alive through its children. Used from one thread at a time.

#include "entry/entry.h"

#include "entryfile/contentfiles.h"

#include <QHash>
#include <QList>

#include <memory>
#include <optional>

class Collection : public Entry
{
    Q_OBJECT

public:
    Collection(const entry::Id &id, const QString &rootDirectory);
    ~Collection() override;

    // A new folder with a fresh id.
    static std::shared_ptr<Collection> create(const QString &visibleName,
                                              const QString &rootDirectory);

    // Refuses a folder that would become its own ancestor (cycleDetected); replaces an entry
    // already stored under the child's id. Does not detach the child from another folder.
    void add(const std::shared_ptr<Entry> &child);
    void remove(const std::shared_ptr<Entry> &child);
    // Moves the child here from wherever it is.
    void reparentChild(const std::shared_ptr<Entry> &child);
    void removeAll();
    bool contains(const std::shared_ptr<Entry> &child) const;
    QList<std::shared_ptr<Entry>> children() const;
    QList<entry::Id> childIds() const;
    // The whole subtree below, each folder's descendants before the folder itself.
    QList<std::shared_ptr<Entry>> descendants() const;
    bool hasChildren() const { return !m_children.isEmpty(); }

    void invalidateLastModified();
    void invalidateState();

    Type type() const override;
    int count() const override;
    State state() const override;
    qint64 lastModified() const override;
    bool loadAuxiliaryData(LoadMode mode, const LibraryCache &cache) override;
    bool storeAuxiliaryData() override;
    const EntryTags &tags() const override;
    EntryTags &tags() override;

public Q_SLOTS:
    void setTrashed(bool trashed) override;
    void handleSyncError(Entry::ConflictHandling handling) override;

Q_SIGNALS:
    void childrenChanged();
    void cycleDetected(std::shared_ptr<Collection> child);

private:
    // This folder is the node or one of its ancestors.
    bool isAncestorOrSelfOf(const std::shared_ptr<Entry> &node) const;

    mutable State m_cachedState = Status::Unknown;
    mutable std::optional<qint64> m_cachedLastModified;
    QHash<entry::Id, std::shared_ptr<Entry>> m_children;
    entry::file::CollectionContentFile m_contentFile;
};
