/*
 * Holds a folder's children and keeps two records of the tree in step: the child map here and the
 * parent pointer in the child. add() and remove() change a single link, and reparentChild() and
 * removeAll() go through them. The folder's state and last modified time are worked out from the
 * children on demand, cached, and dropped again by the change signals or the invalidate methods.
 * Trashing and sync error handling reach the children before the folder itself.
 */
#include "entry/collection.h"

#include "entry-log.h"

#include "filesystem/file-system.h"

#include <algorithm>

Collection::Collection(const entry::Id &id, const QString &rootDirectory) : Entry(id, rootDirectory)
{
    // Made before any other receiver exists, so the caches are reset before anyone reads.
    connect(this, &Entry::statusChanged, this, [this] { m_cachedState = Status::Unknown; });
    connect(this, &Entry::lastModifiedChanged, this, [this] { m_cachedLastModified.reset(); });
}

Collection::~Collection() = default;

std::shared_ptr<Collection> Collection::create(const QString &visibleName,
                                               const QString &rootDirectory)
{
    auto collection
        = std::make_shared<Collection>(entry::Id(entry::createUuidString()), rootDirectory);
    collection->setVisibleName(visibleName);
    return collection;
}

bool Collection::isAncestorOrSelfOf(const std::shared_ptr<Entry> &node) const
{
    // Climbs by parent pointers, so the cost depends on the node's depth and not on the folder's
    // size. A null node skips the loop and gives false.
    for (std::shared_ptr<Entry> current = node; current; current = current->parent()) {
        if (current.get() == this)
            return true;
    }
    return false;
}

void Collection::add(const std::shared_ptr<Entry> &child)
{
    // Only a folder can close a loop, so other entries skip the walk. With B inside A, B.add(A)
    // climbs from B to A, finds A and refuses with no link changed; adding a folder to itself is
    // refused at the first step.
    if (child->type() == Type::Collection) {
        // A folder may not go below itself: walk up from here.
        const auto self = std::static_pointer_cast<Collection>(shared_from_this());
        const auto folder = std::static_pointer_cast<Collection>(child);
        if (folder->isAncestorOrSelfOf(self)) {
            LOG_WARNING(lcEntry, "{} is already an ancestor of {}, refusing to add", child->id(),
                        id());
            Q_EMIT cycleDetected(folder);
            return;
        }
    }
    // shared_from_this() needs an owning shared_ptr, so a folder must come from create() or
    // make_shared.
    const auto self = std::static_pointer_cast<Collection>(shared_from_this());
    // Both links are set before a signal goes out, so a slot finds parent and child in agreement.
    child->setParentCollection(self);
    m_children.insert(child->id(), child);
    Q_EMIT childrenChanged();
    Q_EMIT child->parentChanged(self);
}

void Collection::remove(const std::shared_ptr<Entry> &child)
{
    child->setParentCollection({});
    Q_EMIT child->parentChanged({});
    m_children.remove(child->id());
    // Comes after the child has left m_children, so a time recomputed from here on no longer
    // counts it.
    setLastModified(now());
    Q_EMIT childrenChanged();
}

void Collection::reparentChild(const std::shared_ptr<Entry> &child)
{
    if (contains(child) || child->parent().get() == this)
        return;
    // The old folder lets go first: add() alone would replace the parent pointer but leave the
    // child in the old folder's map.
    if (const std::shared_ptr<Collection> previous = child->parent())
        previous->remove(child);
    add(child);
}

void Collection::removeAll()
{
    // remove() changes m_children, so the loop runs over a copy, which also keeps the children
    // alive until the end.
    const QList<std::shared_ptr<Entry>> all = children();
    for (const std::shared_ptr<Entry> &child : all) {
        // Cut first, so that the signals the child emits during remove() no longer come back to
        // this folder.
        disconnect(child.get(), nullptr, this, nullptr);
        remove(child);
    }
    m_children.clear();
    Q_EMIT childrenChanged();
}

bool Collection::contains(const std::shared_ptr<Entry> &child) const
{
    return m_children.contains(child->id());
}

QList<std::shared_ptr<Entry>> Collection::children() const
{
    return m_children.values();
}

QList<entry::Id> Collection::childIds() const
{
    return m_children.keys();
}

QList<std::shared_ptr<Entry>> Collection::descendants() const
{
    QList<std::shared_ptr<Entry>> all;
    for (const std::shared_ptr<Entry> &child : m_children) {
        // Contents come before their folder: a subfolder F holding d adds d, then F.
        if (child->type() == Type::Collection)
            all.append(std::static_pointer_cast<Collection>(child)->descendants());
        all.append(child);
    }
    return all;
}

void Collection::invalidateLastModified()
{
    // Without a cached time nobody has read it since the last reset, so no signal is due.
    if (!m_cachedLastModified)
        return;
    m_cachedLastModified.reset();
    Q_EMIT lastModifiedChanged();
}

void Collection::invalidateState()
{
    // Stops climbing at the first ancestor whose state nobody asked for since.
    if (m_cachedState == State(Status::Unknown))
        return;
    m_cachedState = Status::Unknown;
    updateStatus();
}

Entry::Type Collection::type() const
{
    return Type::Collection;
}

int Collection::count() const
{
    return static_cast<int>(m_children.size());
}

Entry::State Collection::state() const
{
    // Unknown doubles as the mark for "not cached".
    if (m_cachedState != State(Status::Unknown))
        return m_cachedState;
    State combined;
    for (const std::shared_ptr<Entry> &child : m_children)
        combined |= child->state();
    // Among children a sync error comes first, unlike the order of one entry's own flags.
    constexpr Status kPropagated[] = {Status::SyncError, Status::DocumentError, Status::Exporting,
                                      Status::Downloading, Status::Uploading};
    // The first match wins and the rest are dropped: one child uploading and another in sync error
    // give SyncError alone. Without a match the folder's own state counts.
    const auto found = std::find_if(std::begin(kPropagated), std::end(kPropagated),
                                    [&](Status status) { return combined.testFlag(status); });
    m_cachedState = found != std::end(kPropagated) ? State(*found) : Entry::state();
    return m_cachedState;
}

qint64 Collection::lastModified() const
{
    if (m_cachedLastModified)
        return *m_cachedLastModified;
    // Starting from the folder's own time gives an empty folder a result too. An own time of 100
    // with children at 250 and 180 gives 250.
    qint64 newest = Entry::lastModified();
    for (const std::shared_ptr<Entry> &child : m_children)
        newest = std::max(newest, child->lastModified());
    m_cachedLastModified = newest;
    return newest;
}

void Collection::setTrashed(bool trashed)
{
    for (const std::shared_ptr<Entry> &child : m_children)
        child->setTrashed(trashed);
    Entry::setTrashed(trashed);
}

void Collection::handleSyncError(Entry::ConflictHandling handling)
{
    // A subfolder whose propagated state is SyncError matches as well, so the choice travels on to
    // conflicts deeper down.
    for (const std::shared_ptr<Entry> &child : children()) {
        if (child->state() == State(Status::SyncError))
            child->handleSyncError(handling);
    }
    Entry::handleSyncError(handling);
}

bool Collection::loadAuxiliaryData(LoadMode, const LibraryCache &)
{
    FileSystem &fileSystem = FileSystem::instance();
    const QString path = files().contentPath();
    // A bad content file never makes a folder fail: it only holds its tags.
    if (fileExists(path) && !m_contentFile.loadFromFile(fileSystem, path))
        LOG_DEBUG(lcEntry, "no other files for collection {}", id());
    return true;
}

bool Collection::storeAuxiliaryData()
{
    // Nothing changed since the last write counts as success, without touching the file.
    if (!m_contentFile.isDirty())
        return true;
    if (m_contentFile.writeToFile(FileSystem::instance(), files().contentPath(), 0))
        return true;
    LOG_WARNING(lcEntry, "failed to store collection files for {}", id());
    return false;
}

const EntryTags &Collection::tags() const
{
    return m_contentFile.tags();
}

EntryTags &Collection::tags()
{
    return m_contentFile.tags();
}
