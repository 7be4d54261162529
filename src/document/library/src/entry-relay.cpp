/*
 * Forwards the signals of one library entry to its library. Tables built once per process pair a
 * signal with a slot by method index, and the relay connects them in two rounds, before and after
 * the entry is announced. Most wires end in a relay slot, which re-emits the event as a library
 * signal or calls the library; a few go straight to the library or back to the entry. The entry's
 * type picks the tables of the first round, while the second is the same for all types.
 */
#include "entry-relay.h"

#include "pestd/assert.h"

#include <QMetaMethod>

#include <initializer_list>
#include <mutex>
#include <utility>
#include <vector>

namespace pefm::libs::library {

using ChangedType = navigation::Entity::ChangedType;

namespace {

// Names the object whose class the slot index belongs to, since an index means nothing without its
// class. Source is the emitting entry itself.
enum class Receiver { Relay, Library, Source };

// One signal of an entry and the slot it goes to, by method index.
struct Wire
{
    int signal;
    Receiver receiver;
    int slot;
    // Automatic connections run the slot directly when the signal is emitted on the receiver's
    // thread and queue it otherwise.
    Qt::ConnectionType type;
};

const QMetaObject &metaObjectOf(Receiver receiver)
{
    switch (receiver) {
    case Receiver::Relay:
        return EntryRelay::staticMetaObject;
    case Receiver::Library:
        return Library::staticMetaObject;
    // Source slots are looked up in Entry itself, so a slot declared only in a derived class would
    // not be found here.
    case Receiver::Source:
        break;
    }
    return Entry::staticMetaObject;
}

// An index connection checks no arguments: each wire is checked once, when its table is made.
template<typename Signal>
Wire wire(Signal signal, const char *slot, Receiver receiver = Receiver::Relay,
          Qt::ConnectionType type = Qt::AutoConnection)
{
    // The index taken from this method counts inherited methods too. A Document signal's index
    // therefore fits only a Document: on another class the same number would name a different
    // method or none.
    const QMetaMethod from = QMetaMethod::fromSignal(signal);
    const QMetaObject &meta = metaObjectOf(receiver);
    // Normalizing drops spaces and turns const references into plain types, so
    // "pageTagsChanged(QStringList)" finds the slot declared with const QStringList &. Type names
    // are still compared as text, so a qualified name must be spelled as in the slot's
    // declaration. An unknown slot gives -1.
    const int to = meta.indexOfSlot(QMetaObject::normalizedSignature(slot).constData());
    // A slot may take fewer arguments than its signal sends, which is how edited() can serve
    // signals that carry values.
    PESTD_ASSERT(from.isValid() && to >= 0 && QMetaObject::checkConnectArgs(from, meta.method(to)),
                 "cannot relay {} to {}", from.methodSignature().toStdString(), slot);
    return Wire {from.methodIndex(), receiver, to, type};
}

// Changes that apply to an entry whatever its kind. Some of these signals appear again in a later
// table, as isPinnedChanged does: both slots then run, in the order they were connected, so the
// entity change goes out first.
const std::vector<Wire> &entityWires()
{
    static const std::vector<Wire> wires = {
        wire(&Entry::parentIdChanged, "moved()"),
        wire(&Entry::isTrashedChanged, "trashStateChanged()"),
        wire(&Entry::isValidChanged, "edited()"),
        wire(&Entry::syncProgressChanged, "edited()"),
        wire(&Entry::exportProgressChanged, "edited()"),
        wire(&Entry::subtextChanged, "edited()"),
        wire(&Entry::progressTextChanged, "edited()"),
        wire(&Entry::lastModifiedTextChanged, "edited()"),
        wire(&Entry::thumbnailChanged, "edited()"),
        wire(&Entry::lastModifiedChanged, "edited()"),
        wire(&Entry::visibleNameChanged, "edited()"),
        wire(&Entry::excludedFromSyncChanged, "edited()"),
        wire(&Entry::isPinnedChanged, "edited()"),
        wire(&Entry::statusChanged, "edited()"),
        wire(&Entry::downloadingChanged, "edited()"),
        wire(&Entry::exportCanceled, "edited()"),
        wire(&Entry::entryTagsChanged, "entryTagsChanged()"),
        wire(&Entry::isNewChanged, "edited()"),
    };
    return wires;
}

// Valid for documents only. The cleanup wire skips the relay and is queued, so the library handles
// it from its event loop after the emitting code has moved on.
const std::vector<Wire> &documentEntityWires()
{
    static const std::vector<Wire> wires = {
        wire(&Document::pageCountChanged, "edited()"),
        wire(&Document::fileTypeChanged, "edited()"),
        wire(&Document::lockedByPasswordChanged, "edited()"),
        wire(&Document::pageTagsChanged, "pageTagsChanged(QStringList)"),
        wire(&Document::documentMetadataChanged, "edited()"),
        wire(&Document::sizeInBytesChanged, "edited()"),
        wire(&Document::coverPageNumberChanged, "edited()"),
        wire(&Document::lastOpenedChanged, "edited()"),
        wire(&Document::thumbnailUpdated, "thumbnailUpdated(int)"),
        wire(&Document::cleanupStaleResourcesCompleted,
             "onCleanupStaleResourcesCompleted(entry::Id,bool)", Receiver::Library,
             Qt::QueuedConnection),
    };
    return wires;
}

const std::vector<Wire> &collectionEntityWires()
{
    static const std::vector<Wire> wires = {wire(&Collection::childrenChanged, "edited()")};
    return wires;
}

const std::vector<Wire> &directWires()
{
    static const std::vector<Wire> wires = {
        wire(&Entry::uploadRequested, "uploadRequested()"),
        wire(&Entry::downloadRequested, "downloadRequested()"),
        // Emitted on the thread that met the contested lock: the holder is asked to let go
        // while that thread waits.
        wire(&Entry::lockContested, "lockContested(entry::Id)", Receiver::Relay,
             Qt::DirectConnection),
        wire(&Entry::isPinnedChanged, "pinnedChanged()"),
        wire(&Entry::conflictingFiles, "conflictingFiles(entry::Id,QStringList)"),
        wire(&Entry::lastModifiedChanged, "lastModifiedChanged()"),
    };
    return wires;
}

const std::vector<Wire> &documentDirectWires()
{
    static const std::vector<Wire> wires = {
        wire(&Document::missingThumbnailRequested, "missingThumbnailRequested(int)"),
        wire(&Document::localityRequested,
             "localityRequested(entry::Id,pefm::libs::navigation::ISelectiveSync::Locality)"),
        wire(&Document::lastOpenedChanged, "lastOpenedChanged()"),
        wire(&Document::hasPendingStoreLines, "hasPendingStoreLines(bool)"),
        wire(&Document::unsavedChangesChanged, "unsavedChangesChanged(bool)"),
    };
    return wires;
}

// Until this round is connected, a status, progress or downloading change reaches the library at
// most as an entity edit. Afterwards edited() still runs first, as its wires are older.
const std::vector<Wire> &lateWires()
{
    static const std::vector<Wire> wires = {
        wire(&Entry::statusChanged, "statusChanged()"),
        wire(&Entry::syncProgressChanged, "syncProgressChanged()"),
        wire(&Entry::downloadingChanged, "downloadingChanged(bool)"),
        wire(&Entry::exportProgressChanged, "exportProgressChanged()"),
        // Queued to the entry: the store runs later, never inside the code that asked for it.
        wire(&Entry::requestStoreChangesAndUpload, "storeChangesAndUpload()", Receiver::Source,
             Qt::QueuedConnection),
    };
    return wires;
}

// Concatenates the tables in the order given, which becomes the connection order and so the order
// in which slots of one signal run. Pointers are passed because an initializer list cannot hold
// references.
std::vector<Wire> joined(std::initializer_list<const std::vector<Wire> *> tables)
{
    std::vector<Wire> wires;
    for (const std::vector<Wire> *table : tables)
        wires.insert(wires.end(), table->begin(), table->end());
    return wires;
}

// The wires made before the entry is announced, for an entry of the type.
const std::vector<Wire> &earlyWires(Entry::Type type)
{
    // Each joined table is built on the first entry of its type and shared by later ones. A
    // document gets 18 + 10 + 6 + 5 = 39 wires here and 5 more after the announcement; a
    // collection gets 18 + 1 + 6 = 25.
    switch (type) {
    case Entry::Type::Document: {
        static const std::vector<Wire> wires = joined(
            {&entityWires(), &documentEntityWires(), &directWires(), &documentDirectWires()});
        return wires;
    }
    case Entry::Type::Collection: {
        static const std::vector<Wire> wires
            = joined({&entityWires(), &collectionEntityWires(), &directWires()});
        return wires;
    }
    case Entry::Type::Template: {
        // Templates never change an entity of the library's views.
        static const std::vector<Wire> wires = joined({&directWires()});
        return wires;
    }
    case Entry::Type::Invalid:
        break;
    }
    static const std::vector<Wire> wires = joined({&entityWires(), &directWires()});
    return wires;
}

// The highest signal of the class, by method index.
int lastSignalOf(const QMetaObject &meta)
{
    // Guards the cache, as entries may be wired from more than one thread. The list holds one item
    // per class, so a linear search stays short.
    static std::mutex mutex;
    static std::vector<std::pair<const QMetaObject *, int>> known;
    std::lock_guard guard(mutex);
    for (const auto &[of, index] : known) {
        if (of == &meta)
            return index;
    }
    // The count includes inherited methods, so the walk starts at the class's last method and
    // steps back over slots and other non-signals. With 12 methods whose last signal is number 7,
    // it checks 11 to 8 and stops at 7. A class without signals of its own ends at its base's last
    // one.
    int index = meta.methodCount() - 1;
    while (index >= 0 && meta.method(index).methodType() != QMetaMethod::Signal)
        --index;
    known.emplace_back(&meta, index);
    return index;
}

// Qt keeps a table of each sender's signals that grows, eight slots at a time, to the
// highest signal connected so far, and keeps every smaller table it replaced until the
// next disconnect. Wiring an entry signal by signal, in no order of their indexes, would
// leave a document holding about twice its final table. One connection to the entry's last
// signal, undone at once, sizes the table in one step and frees the tables left so far.
void sizeSignalTable(const QObject &entry)
{
    static QObject sink;
    // The connection needs some valid method index as its target; which one does not matter, as it
    // is undone right away.
    static const int ignored = QObject::staticMetaObject.indexOfSignal("destroyed()");
    // metaObject() is virtual and yields the entry's real class, so a document is sized for its
    // own signals and not just those of Entry.
    const int last = lastSignalOf(*entry.metaObject());
    if (last >= 0)
        QObject::disconnect(
            QMetaObject::connect(&entry, last, &sink, ignored, Qt::DirectConnection));
}

} // namespace

// The entry must not be null, as it is read at once. The cast relies on type() telling the truth
// about the class. For a document the relay is a co-owner, while other entries are held only
// weakly. The id's string form is made once here, since it goes out with every entity change.
EntryRelay::EntryRelay(Library &library, const std::shared_ptr<Entry> &entry)
    : m_library(library),
      m_id(entry->id()),
      m_entityId(entry->id().toString()),
      m_entry(entry),
      m_document(entry->type() == Entry::Type::Document ? std::static_pointer_cast<Document>(entry)
                                                        : nullptr)
{ }

EntryRelay::~EntryRelay() = default;

namespace {

void connectWires(const Entry &source, EntryRelay &relay, Library &library,
                  const std::vector<Wire> &wires)
{
    for (const Wire &wire : wires) {
        // The casts give the branches one common pointer type. Qt drops a connection when either
        // end is destroyed, so nothing has to disconnect these by hand.
        const QObject *receiver = wire.receiver == Receiver::Relay ? static_cast<QObject *>(&relay)
            : wire.receiver == Receiver::Library ? static_cast<QObject *>(&library)
                                                 : &source;
        QMetaObject::connect(&source, wire.signal, receiver, wire.slot, wire.type);
    }
}

} // namespace

void EntryRelay::connectBeforeAnnouncement(const Entry &source)
{
    // Sizing has to precede the first wire, or the table would grow step by step after all. The
    // later round finds it large enough already.
    sizeSignalTable(source);
    connectWires(source, *this, m_library, earlyWires(source.type()));
}

void EntryRelay::connectAfterAnnouncement(const Entry &source)
{
    connectWires(source, *this, m_library, lateWires());
}

// A listener of what a slot emits may take the entry out of the library, and its relay with
// it: what a slot needs after its first emission it holds itself.

void EntryRelay::moved()
{
    Q_EMIT m_library.entityChanged(m_entityId, ChangedType::Moved);
}

void EntryRelay::trashStateChanged()
{
    Q_EMIT m_library.entityChanged(m_entityId, ChangedType::TrashState);
}

void EntryRelay::edited()
{
    Q_EMIT m_library.entityChanged(m_entityId, ChangedType::Edited);
}

void EntryRelay::entryTagsChanged()
{
    // The local reference and id outlive the relay, so the second emission reads no member after
    // the first has let listeners run.
    Library &library = m_library;
    const navigation::EntityId entityId = m_entityId;
    Q_EMIT library.tagsChanged();
    Q_EMIT library.entityChanged(entityId, ChangedType::Edited);
}

void EntryRelay::pageTagsChanged(const QStringList &pageIds)
{
    Library &library = m_library;
    const entry::Id id = m_id;
    Q_EMIT library.tagsChanged();
    // An empty list announces the tag change alone; otherwise one page change follows for each id.
    for (const QString &pageId : pageIds)
        library.relayPageChange(id, pageId);
}

void EntryRelay::thumbnailUpdated(int pageNumber)
{
    Library &library = m_library;
    const navigation::EntityId entityId = m_entityId;
    // The document is set here because this slot is wired for documents only. The page number is
    // turned into an id before the call, while the relay is certain to exist.
    library.relayPageChange(m_document->id(), m_document->pageIdAt(pageNumber));
    Q_EMIT library.entityChanged(entityId, ChangedType::Edited);
}

void EntryRelay::uploadRequested()
{
    Q_EMIT m_library.entryUploadRequested(m_id);
}

void EntryRelay::downloadRequested()
{
    Q_EMIT m_library.entryDownloadRequested(m_id);
}

void EntryRelay::lockContested(const entry::Id &contested)
{
    // Runs on the emitting thread, which need not be the relay's. It passes on the id the signal
    // carried and uses nothing of the relay but the library reference.
    Q_EMIT m_library.entryLockContested(contested);
}

void EntryRelay::pinnedChanged()
{
    Q_EMIT m_library.changed();
}

void EntryRelay::conflictingFiles(const entry::Id &id, const QStringList &entries)
{
    Q_EMIT m_library.entryConflictingFiles(id, entries);
}

void EntryRelay::lastModifiedChanged()
{
    // A local copy, so that the argument stays valid even if the call leads to this relay's
    // removal.
    const std::weak_ptr<Entry> entry = m_entry;
    m_library.onEntryLastModified(entry);
}

void EntryRelay::missingThumbnailRequested(int pageNumber)
{
    m_library.queueMissingThumbnail(m_document.get(), pageNumber);
}

void EntryRelay::localityRequested(const entry::Id &id,
                                   navigation::ISelectiveSync::Locality locality)
{
    Q_EMIT m_library.requestEntryLocality(id, locality);
}

void EntryRelay::lastOpenedChanged()
{
    Library &library = m_library;
    const std::weak_ptr<Entry> entry = m_entry;
    Q_EMIT library.changed();
    // The weak pointer is locked only after changed() has been delivered: if a listener dropped
    // the entry and nobody else holds it, the timestamp signal is left out.
    if (const std::shared_ptr<Entry> alive = entry.lock())
        Q_EMIT library.entryTimestampModified(alive);
}

void EntryRelay::hasPendingStoreLines(bool pending)
{
    Q_EMIT m_library.entryHasPendingStoreLines(m_id, pending);
}

void EntryRelay::unsavedChangesChanged(bool unsaved)
{
    // Dereferenced without a check, as only documents have this wire.
    m_library.reportUnsavedChanges(*m_document, unsaved);
}

void EntryRelay::statusChanged()
{
    Q_EMIT m_library.statusChanged(m_id);
}

void EntryRelay::syncProgressChanged()
{
    Q_EMIT m_library.syncProgressChanged(m_id);
}

void EntryRelay::downloadingChanged(bool downloading)
{
    Library &library = m_library;
    const entry::Id id = m_id;
    Q_EMIT library.downloadingChanged(id);
    // The end of a download is read from the flag: true sends downloadingChanged alone, false
    // sends downloadingChanged and then downloadCompleted, both with the id copied above.
    if (!downloading)
        Q_EMIT library.downloadCompleted(id);
}

void EntryRelay::exportProgressChanged()
{
    Q_EMIT m_library.exportProgressChanged(m_id);
}

} // namespace pefm::libs::library
