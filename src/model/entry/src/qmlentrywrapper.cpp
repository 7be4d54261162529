/*
 * Relays the change signals of one shared Entry through an object of its own and passes two
 * requests back to it. The state stays in the entry: a change there raises the signal of the same
 * name here, and a status change raises the additional-text signal as well.
 */
#include "entry/qmlentrywrapper.h"

#include "pestd/assert.h"

QmlEntryWrapper::QmlEntryWrapper(std::shared_ptr<Entry> entry) : m_entry(std::move(entry))
{
    // Checks the member, not the parameter: the parameter was moved from in the initialiser list
    // and is null by now.
    PESTD_ASSERT(m_entry, "Can't pass null-entry");
    Entry *e = m_entry.get();
    // With the wrapper as receiver, Qt drops these connections when either object is destroyed.
    connect(e, &Entry::parentIdChanged, this, &QmlEntryWrapper::parentIdChanged);
    connect(e, &Entry::syncProgressChanged, this, &QmlEntryWrapper::syncProgressChanged);
    connect(e, &Entry::exportProgressChanged, this, &QmlEntryWrapper::exportProgressChanged);
    connect(e, &Entry::subtextChanged, this, &QmlEntryWrapper::subtextChanged);
    connect(e, &Entry::progressTextChanged, this, &QmlEntryWrapper::progressTextChanged);
    connect(e, &Entry::lastModifiedTextChanged, this, &QmlEntryWrapper::lastModifiedTextChanged);
    connect(e, &Entry::createdTextChanged, this, &QmlEntryWrapper::createdTextChanged);
    connect(e, &Entry::thumbnailChanged, this, &QmlEntryWrapper::thumbnailChanged);
    connect(e, &Entry::lastModifiedChanged, this, &QmlEntryWrapper::lastModifiedChanged);
    connect(e, &Entry::visibleNameChanged, this, &QmlEntryWrapper::visibleNameChanged);
    connect(e, &Entry::isPinnedChanged, this, &QmlEntryWrapper::isPinnedChanged);
    connect(e, &Entry::isTrashedChanged, this, &QmlEntryWrapper::isTrashedChanged);
    connect(e, &Entry::statusChanged, this, &QmlEntryWrapper::statusChanged);
    // The text is that of the state: the failure's reason while the entry failed to sync.
    connect(e, &Entry::statusChanged, this, &QmlEntryWrapper::statusAdditionalTextChanged);
    connect(e, &Entry::excludedFromSyncChanged, this, &QmlEntryWrapper::excludedFromSyncChanged);
    connect(e, &Entry::entryTagsChanged, this, &QmlEntryWrapper::entryTagsChanged);
    connect(e, &Entry::isNewChanged, this, &QmlEntryWrapper::isNewChanged);
}

QmlEntryWrapper::~QmlEntryWrapper() = default;

void QmlEntryWrapper::handleSyncError(Entry::ConflictHandling handling)
{
    m_entry->handleSyncError(handling);
}

void QmlEntryWrapper::abortExport()
{
    // Only the entry's exporting flag is cleared here; no other call tells a running export to
    // stop.
    m_entry->setExporting(false);
}
