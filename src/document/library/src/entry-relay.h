#pragma once

// The receiver of one entry's relayed signals. A library of thousands of entries wires some
// forty signals of each: as functor connections each one allocates its own slot object and
// looks its signal up by comparing member pointers, which made most of the tree's build.
// Connections by method index to the slots of one small object an entry cost neither. The
// relay lives on the library's thread and as long as the entry is in the library, so that
// an automatic connection still queues what another thread emits, and what was queued for
// an entry that left goes with its relay.

#include "library/library.h"

#include "navigation/entity.h"
#include "navigation/iselectivesync.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace pefm::libs::library {

class EntryRelay : public QObject
{
    Q_OBJECT

public:
    EntryRelay(Library &library, const std::shared_ptr<Entry> &entry);
    ~EntryRelay() override;

    // The library's entity changes and the relays that come before the entry is announced,
    // then those that come after.
    void connectBeforeAnnouncement(const Entry &source);
    void connectAfterAnnouncement(const Entry &source);

private Q_SLOTS:
    void moved();
    void trashStateChanged();
    void edited();
    void entryTagsChanged();
    void pageTagsChanged(const QStringList &pageIds);
    void thumbnailUpdated(int pageNumber);

    void uploadRequested();
    void downloadRequested();
    void lockContested(const entry::Id &contested);
    void pinnedChanged();
    void conflictingFiles(const entry::Id &id, const QStringList &entries);
    void lastModifiedChanged();
    void missingThumbnailRequested(int pageNumber);
    void localityRequested(const entry::Id &id,
                           pefm::libs::navigation::ISelectiveSync::Locality locality);
    void lastOpenedChanged();
    void hasPendingStoreLines(bool pending);
    void unsavedChangesChanged(bool unsaved);

    void statusChanged();
    void syncProgressChanged();
    void downloadingChanged(bool downloading);
    void exportProgressChanged();

private:
    Library &m_library;
    const entry::Id m_id;
    const navigation::EntityId m_entityId;
    const std::weak_ptr<Entry> m_entry;
    // Held to read the page id of a page number: a document stays alive while it is wired.
    const std::shared_ptr<Document> m_document;
};

} // namespace pefm::libs::library
