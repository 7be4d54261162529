/*
 * Joins an entry's stored metadata with its place in the tree and its state in memory, and signals
 * changes to both. Setters of stored fields ask m_metadata whether the value changed, and only
 * then signal; edits of the name, pin and parent also go through stampEdit. Flags for transfers,
 * exports and errors are kept in members, which state() reduces to one status. Their setters
 * mostly end in updateStatus(), which also invalidates the parent collection's state.
 */
#include "entry/entry.h"

#include "entry/collection.h"
#include "entry/library-cache.h"
#include "entry/qmlentrywrapper.h"

#include "entry-log.h"

#include "filesystem/file-system.h"
#include "navigation/entitysource.h"
#include "shared/cloud-clock.h"
#include "shared/stringutils.h"
#include "timer/timer.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QMetaObject>
#include <QThread>

Entry::Entry(const entry::Id &id, const QString &rootDirectory)
    : m_files(rootDirectory, id), m_metadata(std::make_unique<MetadataFile>())
{
    // The relative texts are computed on request and stored nowhere, so their signals are chained
    // to those of the times. The subtext follows lastModified because subtext() returns that text
    // here.
    connect(this, &Entry::lastModifiedChanged, this, &Entry::lastModifiedTextChanged);
    connect(this, &Entry::createdTimeChanged, this, &Entry::createdTextChanged);
    connect(this, &Entry::lastModifiedChanged, this, &Entry::subtextChanged);
}

Entry::~Entry() = default;

// Every time an entry records is read on the other devices of the account as well: a
// document renamed on a computer 55 minutes ahead stayed first under "Last modified" on all
// of them for an hour. The cloud's clock is the one they share.
qint64 Entry::now()
{
    return cloudclock::nowMs();
}

QString Entry::visibleName() const
{
    return m_metadata->visibleName();
}

entry::Id Entry::parentId() const
{
    // The mark only hides the parent: the metadata keeps its id, which metadataParentId() still
    // returns and which shows again once the mark is removed.
    return m_markedAsOrphan ? entry::Id() : metadataParentId();
}

entry::Id Entry::metadataParentId() const
{
    return entry::Id(QByteArrayView(m_metadata->parent()));
}

std::shared_ptr<Collection> Entry::parent() const
{
    // The entry does not keep its collection alive: this is null when none was set or the
    // collection is gone, so callers must check it.
    return m_parentCollection.lock();
}

QmlEntryWrapper *Entry::wrapper() const
{
    return m_wrapper.data();
}

void Entry::setWrapper(QmlEntryWrapper *wrapper)
{
    m_wrapper = wrapper;
}

void Entry::setParentCollection(const std::shared_ptr<Collection> &parent)
{
    m_parentCollection = parent;
}

qint64 Entry::createdTime() const
{
    return m_metadata->createdTime();
}

qint64 Entry::lastModified() const
{
    return m_metadata->lastModified();
}

bool Entry::isNew() const
{
    return m_metadata->isNew();
}

bool Entry::isPinned() const
{
    return m_metadata->isPinned();
}

QString Entry::source() const
{
    return m_metadata->source();
}

double Entry::exportProgress() const
{
    return m_exporting ? m_exportProgress : 0.0;
}

QString Entry::relativeTimeText(qint64 time)
{
    const qint64 age = now() - time;
    // A time of 0 counts as not set, and a time ahead of the cloud's clock has no age to show: one
    // 5000 ms ahead gives age -5000 and an empty text.
    if (time == 0 || age < 0)
        return {};
    return StringUtils::relativeTime(age);
}

QString Entry::lastModifiedText() const
{
    return relativeTimeText(lastModified());
}

QString Entry::createdText() const
{
    return relativeTimeText(createdTime());
}

QString Entry::fullPathName() const
{
    QString path;
    // Builds the path from the nearest collection outwards, without the entry's own name. A slash
    // goes in front of a name only if that collection has a parent itself: for B inside A the path
    // grows from "B" to "/B" to "A/B". An entry without a parent gives an empty path.
    for (std::shared_ptr<Collection> ancestor = parent(); ancestor; ancestor = ancestor->parent()) {
        path.prepend(ancestor->visibleName());
        if (ancestor->parent())
            path.prepend(QLatin1Char('/'));
    }
    return path;
}

QString Entry::baseFilePath() const
{
    return m_files.documentFilePrefix();
}

QJsonObject Entry::metadataJson() const
{
    return m_metadata->toJson();
}

bool Entry::isPracticaContent() const
{
    return pefm::libs::navigation::isPracticaSourceId(source());
}

QString Entry::eventSource() const
{
    return pefm::libs::navigation::eventSourceName(source());
}

bool Entry::isValid() const
{
    if (id().isEmpty()) {
        LOG_WARNING(lcEntry, "No id!");
        return false;
    }
    if (visibleName().isEmpty()) {
        LOG_WARNING(lcEntry, "No visible name!");
        return false;
    }
    return true;
}

QString Entry::typeToString(Type type)
{
    switch (type) {
    case Type::Document:
        return MetadataFile::typeToString(MetadataFile::DocumentType);
    case Type::Collection:
        return MetadataFile::typeToString(MetadataFile::CollectionType);
    case Type::Template:
        return MetadataFile::typeToString(MetadataFile::TemplateType);
    case Type::Invalid:
        break;
    }
    return MetadataFile::typeToString(MetadataFile::UnknownType);
}

MetadataFile::Type Entry::metadataType() const
{
    // Goes through the type's text, so typeToString() remains the one place that pairs the two
    // enums.
    return MetadataFile::typeFromString(typeToString(type()));
}

Entry::Type Entry::typeFromString(const QString &text)
{
    switch (MetadataFile::typeFromString(text)) {
    case MetadataFile::DocumentType:
        return Type::Document;
    case MetadataFile::CollectionType:
        return Type::Collection;
    case MetadataFile::TemplateType:
        return Type::Template;
    case MetadataFile::UnknownType:
        break;
    }
    LOG_WARNING(lcEntry, "Unknown type: {}", text);
    return Type::Invalid;
}

void Entry::setVisibleName(const QString &name)
{
    if (!m_metadata->setVisibleName(name))
        return;
    stampEdit(QStringLiteral("visibleName"));
    Q_EMIT visibleNameChanged(visibleName());
}

void Entry::setPinned(bool pinned)
{
    if (!m_metadata->setPinned(pinned))
        return;
    stampEdit(QStringLiteral("pinned"));
    Q_EMIT isPinnedChanged();
}

void Entry::setParentId(const entry::Id &parentId)
{
    m_markedAsOrphan = false;
    if (!m_metadata->setParent(parentId.data()))
        return;
    stampEdit(QStringLiteral("parent"));
    Q_EMIT parentIdChanged();
}

void Entry::setNew(bool isNew)
{
    // No stampEdit() here or in setSource(): these fields change without moving lastModified.
    if (m_metadata->setNew(isNew))
        Q_EMIT isNewChanged(isNew);
}

void Entry::setSource(const QString &sourceId)
{
    if (m_metadata->setSource(sourceId))
        Q_EMIT sourceChanged(sourceId);
}

// The field's own time lets a sync conflict keep the later of two devices' edits of it, even
// when the other device changed something else afterwards.
void Entry::stampEdit(const QString &metadataKey)
{
    // The clock is read once, so the field's time and lastModified are equal; two readings could
    // lie a few milliseconds apart.
    const qint64 time = now();
    m_metadata->setFieldModified(metadataKey, time);
    setLastModified(time);
}

void Entry::setLastModified(qint64 milliseconds)
{
    if (!m_metadata->setLastModified(milliseconds))
        return;
    LOG_DEBUG(lcEntry, "Setting lastModified of {} to {}", visibleName(), milliseconds);
    Q_EMIT lastModifiedChanged();
}

void Entry::setCreatedTime(qint64 milliseconds)
{
    if (!m_metadata->setCreatedTime(milliseconds))
        return;
    LOG_DEBUG(lcEntry, "Setting createdTime of {} to {}", visibleName(), milliseconds);
    Q_EMIT createdTimeChanged();
}

void Entry::markCreated()
{
    // Only a missing time is filled in, so calling this again keeps the first creation time.
    if (createdTime() == 0)
        setCreatedTime(now());
}

void Entry::setMarkedAsOrphan(bool orphan)
{
    if (m_markedAsOrphan == orphan)
        return;
    m_markedAsOrphan = orphan;
    // The metadata is untouched, but parentId() now gives another answer.
    Q_EMIT parentIdChanged();
}

void Entry::setTrashed(bool trashed)
{
    if (m_trashed == trashed)
        return;
    m_trashed = trashed;
    Q_EMIT isTrashedChanged();
}

void Entry::setSyncProgress(double progress)
{
    // Exact comparison on purpose: a NaN always counts as a change.
    if (m_syncProgress == progress)
        return;
    m_syncProgress = progress;
    Q_EMIT syncProgressChanged();
}

void Entry::setExportProgress(double progress)
{
    if (m_exportProgress == progress)
        return;
    m_exportProgress = progress;
    Q_EMIT exportProgressChanged();
}

void Entry::setExporting(bool exporting)
{
    if (m_exporting == exporting)
        return;
    m_exporting = exporting;
    // Reset at the start and at the end alike, so a new export does not begin with the last one's
    // progress. It is set directly because the signal follows below, after the status.
    m_exportProgress = 0.0;
    // Sent whenever exporting stops, also after a normal end; m_endingExport is what tells the two
    // apart.
    if (!exporting)
        Q_EMIT exportCanceled();
    updateStatus();
    Q_EMIT exportProgressChanged();
}

void Entry::setExportingActive()
{
    setExporting(true);
}

void Entry::setExportingInactive()
{
    // Must be set around the call: slots connected directly to exportCanceled run inside it and
    // can see that the export ended by itself. A queued slot would run after the flag is false
    // again.
    m_endingExport = true;
    setExporting(false);
    m_endingExport = false;
}

void Entry::setDownloading(bool downloading)
{
    if (m_downloading == downloading)
        return;
    m_downloading = downloading;
    updateStatus();
    Q_EMIT syncProgressChanged();
    Q_EMIT downloadingChanged(downloading);
}

void Entry::setUploading(bool uploading)
{
    if (m_uploading == uploading)
        return;
    m_uploading = uploading;
    updateStatus();
    Q_EMIT syncProgressChanged();
}

void Entry::setExcludedFromSync(bool excluded)
{
    if (m_excludedFromSync == excluded)
        return;
    m_excludedFromSync = excluded;
    Q_EMIT excludedFromSyncChanged();
    updateStatus();
}

void Entry::setDocumentError(bool error)
{
    if (m_documentError == error)
        return;
    m_documentError = error;
    updateStatus();
}

void Entry::setSyncError(bool error)
{
    if (m_syncError == error)
        return;
    m_syncError = error;
    updateStatus();
}

void Entry::finishTransfer()
{
    // Each setter returns early if nothing changes, so this suits an upload, a download or
    // neither. The flags fall before the progress is set to 1.0.
    setUploading(false);
    setDownloading(false);
    setSyncProgress(1.0);
}

Entry::Type Entry::type() const
{
    return Type::Invalid;
}

int Entry::count() const
{
    return 0;
}

QString Entry::subtext() const
{
    return lastModifiedText();
}

QString Entry::progressText() const
{
    return {};
}

bool Entry::deleteFiles()
{
    // Stops at the first deletion that reports false and leaves the later files: if the content
    // file fails, the CRDT and cloud archive files are not tried.
    return m_files.deleteMetadataFile() && m_files.deleteContentFile() && m_files.deleteCrdtFile()
        && m_files.deleteCloudArchiveFile();
}

Entry::State Entry::state() const
{
    // One status wins, in this order.
    if (m_excludedFromSync)
        return Status::ExcludedFromSync;
    if (m_documentError)
        return Status::DocumentError;
    if (m_syncError)
        return Status::SyncError;
    // Errors rank above transfers: with m_syncError and m_downloading both set the answer is
    // SyncError, and the download shows only once the error is cleared.
    if (m_downloading)
        return Status::Downloading;
    if (m_exporting)
        return Status::Exporting;
    if (m_uploading)
        return Status::Uploading;
    return Status::Ok;
}

QString Entry::statusAdditionalText() const
{
    // The failure file is read only when SyncError is the status that wins; an excluded entry
    // gives no text even if the file exists.
    if (state() != State(Status::SyncError))
        return {};
    const QByteArray content
        = FileSystem::instance().readFile(m_files.failurePath(), FileSystem::MaxReadSize);
    QJsonParseError error;
    // Plain text fails to parse and is returned as it is at the end, as is a JSON object without a
    // "message".
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    // The synchroniser writes a JSON object; the entry itself writes plain text.
    if (error.error == QJsonParseError::NoError && document.isObject()
        && document.object().contains(QLatin1String("message")))
        return document.object().value(QLatin1String("message")).toString();
    return QString::fromUtf8(content);
}

void Entry::deleteMarkedResources(const std::vector<QString> &) { }

void Entry::emitPropertiesChanged() { }

void Entry::updateStatus()
{
    Q_EMIT statusChanged();
    // The shared pointer holds the collection for the length of the call, even if its other owners
    // let go meanwhile.
    if (const std::shared_ptr<Collection> collection = parent())
        collection->invalidateState();
}

void Entry::emitAllChanged()
{
    Q_EMIT lastModifiedChanged();
    Q_EMIT visibleNameChanged(visibleName());
    Q_EMIT isPinnedChanged();
    Q_EMIT parentIdChanged();
    Q_EMIT entryTagsChanged();
    emitPropertiesChanged();
}

bool Entry::onOwnThread() const
{
    return QThread::currentThread() == thread();
}

void Entry::runOnOwnThread(std::function<void()> callable)
{
    // On the entry's thread the callable has run when this returns; from another thread it runs
    // later, so it must own what it captures and not refer to the caller's locals.
    if (onOwnThread()) {
        callable();
        return;
    }
    // Queued to the entry object itself: the call follows the object to whichever thread
    // it lives on when the call is delivered, and is dropped with the object.
    QMetaObject::invokeMethod(this, std::move(callable), Qt::QueuedConnection);
}
