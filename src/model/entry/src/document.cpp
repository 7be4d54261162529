/*
 * Most of a document's state sits in part objects such as the page list, the view settings, the
 * load state and the password hold, and the methods here forward to them. A setter asks its part
 * whether the value really changed and only then marks the content for storing through
 * m_storeContent and emits its signal, so equal values cause neither a write nor a redraw. Values
 * of the running session, such as load errors, layout progress and the password, emit signals but
 * are not marked for storing. The constructor chains the signals, so that one change also
 * refreshes the subtext or the thumbnail.
 */
#include "entry/document.h"
#include "document/document-parts.h"

#include "entry-log.h"

#include "filesystem/file-system.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>

#include <utility>

// The Entry base is built first, which lets the initialisers call files(). The lambdas given to
// the parts capture this, so a part must not outlive the document; the unique_ptr members see to
// that.
Document::Document(const entry::Id &id, const QString &rootDirectory, const crdt::Uuid &authorId)
    : Entry(id, rootDirectory),
      m_pages(std::make_unique<DocumentPageList>(authorId)),
      m_view(std::make_unique<DocumentViewSettings>()),
      m_epubLayout(std::make_unique<EpubLayoutState>()),
      m_loadState(std::make_unique<DocumentLoadState>()),
      m_extras(std::make_unique<DocumentExtraMetadata>()),
      m_localMetadata(files().localPath()),
      m_tags(std::make_unique<DocumentTags>(pageIdFromPageNumberFunction(),
                                            pageNumberFromIdFunction())),
      m_workerLink(std::make_unique<WorkerLink>(
          this, [this](bool unconditionalLoad) { return createWorker(unconditionalLoad); })),
      m_pageLock(std::make_unique<PageLock>(
          id, PageLock::EntryLock {[this] { return lock(); }, [this] { return unlock(); }})),
      m_staleCleanup(std::make_unique<StaleCleanupAnswer>(
          this, id,
          [this](bool success) { Q_EMIT cleanupStaleResourcesCompleted(this->id(), success); })),
      m_passwordHold(std::make_unique<PasswordHold>(
          this, [this](bool locked) { Q_EMIT lockedByPasswordChanged(locked); })),
      m_authorId(authorId)
{
    // An empty id is only logged, and construction goes on.
    if (id.isEmpty())
        LOG_WARNING(lcEntry, "No id?");
    // Whatever the subtext is made from has to be chained to subtextChanged here, or views keep
    // showing the old text.
    connect(this, &Document::lastOpenedPageChanged, this, &Entry::subtextChanged);
    connect(this, &Document::lastOpenedPageChanged, this, &Entry::thumbnailChanged);
    connect(this, &Document::pageCountChanged, this, &Entry::subtextChanged);
    connect(this, &Document::fileTypeChanged, this, &Entry::subtextChanged);
    connect(this, &Document::lockedByPasswordChanged, this, &Entry::subtextChanged);
    connect(this, &Entry::syncProgressChanged, this, &Entry::subtextChanged);
    connect(this, &Entry::syncProgressChanged, this, &Entry::progressTextChanged);
    connect(this, &Document::invalidPassword, this, &Document::onInvalidPassword);
    connect(this, &Document::loadingSucceeded, this, &Document::onLoadingSucceeded);
    // tags() hands out a mutable reference, so no setter sees a tag change; this callback is what
    // gets such a change stored.
    m_tags->entryTagList().setOnChanged([this] { m_storeContent = true; });
}

Document::~Document()
{
    // Comes before the members are destroyed, since the link's factory lambda and the worker's
    // connections use them.
    m_workerLink->clear();
    // Drops the connections to this object's signals, so that a part emitting through its lambda
    // while it is being destroyed reaches no listener.
    disconnect();
}

QString Document::fileTypeToString(FileType type)
{
    return entry::kinds::qs(entry::kinds::fileKind(type).key.value).toString();
}

Document::FileType Document::fileTypeFromString(const QString &text)
{
    return entry::kinds::fileKindForKey(entry::kinds::sv(text)).type.value;
}

Entry::Type Document::type() const
{
    return Type::Document;
}

int Document::count() const
{
    return m_pages->count();
}

Entry::State Document::state() const
{
    // The archive flag is added on top of the base state and replaces none of its flags.
    State current = Entry::state();
    if (archived())
        current |= Status::Archived;
    return current;
}

bool Document::isImported() const
{
    // Follows from the table entry of the file type: a kind that names source files counts as
    // imported, so setFileType can change the answer.
    return !entry::kinds::fileKind(m_fileType).sourceFiles.value.empty();
}

double Document::margins() const
{
    return m_epubLayout->margins();
}

QString Document::loadErrorDescription() const
{
    switch (loadError()) {
    case DocumentIO::LoadErrorType::LegacyLinesConversionFailed:
        return tr("Unable to view document. File format is outdated.");
    case DocumentIO::LoadErrorType::UnsupportedFormatVersion:
        return tr("There's a mismatch in format versions. Try updating your software.");
    case DocumentIO::LoadErrorType::MissingPdf:
        return tr("Your PDF file seems to be missing. Try importing it again.");
    case DocumentIO::LoadErrorType::CloudArchive:
        return tr("Document is archived.");
    default:
        break;
    }
    // Also the answer when loadError() is None, so the text alone does not prove an error; ask
    // loadError() first.
    return tr("Something seems to be wrong. Please try to restart.");
}

QJsonObject Document::documentMetadataJson() const
{
    return m_extras->documentMetadataJson();
}

QJsonObject Document::extraMetadata() const
{
    return m_extras->extraMetadata();
}

QString Document::extraMetadataValue(const QString &key, const QString &fallback) const
{
    return m_extras->extraMetadataValue(key, fallback);
}

qint64 Document::lastOpened() const
{
    return metadata().lastOpened();
}

QString Document::jotleafName()
{
    return tr("Jotleafs");
}

bool Document::isJotleaf() const
{
    // The translated name decides, so a document named under one language no longer matches when
    // another translation is loaded.
    return visibleName() == jotleafName() && !isTrashed() && type() == Type::Document;
}

void Document::setFileType(FileType type)
{
    if (m_fileType == type)
        return;
    m_fileType = type;
    m_storeContent = true;
    // An imported file: every page shows its own page of it.
    if (type != FileType::Notebook)
        m_pages->resetRedirections();
    // Goes out last, so that a listener asking for the pages finds the redirections already reset.
    Q_EMIT fileTypeChanged();
}

void Document::setCoverPageNumber(int page)
{
    if (m_coverPageNumber == page)
        return;
    m_coverPageNumber = page;
    m_storeContent = true;
    Q_EMIT coverPageNumberChanged(page);
}

int Document::orientation() const
{
    return m_view->orientation();
}

Document::ZoomMode Document::zoomMode() const
{
    return m_view->zoomMode();
}

double Document::customZoomScale() const
{
    return m_view->customZoomScale();
}

QPointF Document::customZoomCenter() const
{
    return m_view->customZoomCenter();
}

QSizeF Document::customZoomPageSize() const
{
    return m_view->customZoomPageSize();
}

int Document::customZoomOrientation() const
{
    return m_view->customZoomOrientation();
}

const QString &Document::viewBackgroundFilter() const
{
    return m_view->backgroundFilter();
}

void Document::setZoomMode(ZoomMode mode)
{
    if (!m_view->setZoomMode(mode))
        return;
    m_storeContent = true;
    Q_EMIT zoomModeChanged();
}

void Document::setCustomZoom(double scale, QPointF center, QSizeF pageSize)
{
    // One call can change the zoom mode as well as the custom values. Both signals follow once
    // everything is set, so a listener of zoomModeChanged already reads the new scale and centre.
    const DocumentViewSettings::Changes changes = m_view->setCustomZoom(scale, center, pageSize);
    if (!changes.customZoom)
        return;
    m_storeContent = true;
    if (changes.zoomMode)
        Q_EMIT zoomModeChanged();
    Q_EMIT customZoomChanged();
}

void Document::setOrientation(int orientation)
{
    if (!m_view->setOrientation(orientation))
        return;
    m_storeContent = true;
    // No worker is made just for this, as createWorker hands the current orientation to the next
    // one.
    if (const DocumentWorkerPointer worker
        = acquireDocumentWorker(WorkerAcquireBehavior::ExistingOnly))
        worker->setOrientation(orientation);
    // The thumbnails show the old orientation.
    deleteDirectories(Thumbnails);
    // Follows the deletion, so that a view reloading on this signal does not pick up a thumbnail
    // in the old orientation.
    Q_EMIT orientationChanged();
}

void Document::setViewBackgroundFilter(const QString &filter)
{
    if (!m_view->setBackgroundFilter(filter))
        return;
    m_storeContent = true;
    Q_EMIT viewBackgroundFilterChanged();
}

void Document::setEpubLayout(const entry::file::EpubLayout &layout)
{
    if (!m_epubLayout->setLayout(layout))
        return;
    m_storeContent = true;
    Q_EMIT epubLayoutChanged(layout);
}

void Document::setExtraMetadata(const QString &key, const QString &value)
{
    if (m_extras->setExtraMetadata(key, value))
        m_storeContent = true;
}

void Document::setLayoutProgress(double progress)
{
    if (!m_epubLayout->setProgress(progress))
        return;
    Q_EMIT layoutProgressChanged();
}

void Document::setLoadError(DocumentIO::LoadErrorType error)
{
    if (m_loadState->setLoadError(error))
        Q_EMIT loadErrorChanged();
}

void Document::clearLoadError()
{
    // Takes the way through setLoadError, so loadErrorChanged goes out only if an error was held.
    setLoadError(DocumentIO::LoadErrorType::None);
}

void Document::setLockedByPassword(bool locked)
{
    m_passwordHold->setLocked(locked);
}

void Document::setArchived(bool archived)
{
    // Archiving also sets the CloudArchive load error and coming back clears it, so one call may
    // need two signals. Both values are in place before either goes out.
    const DocumentLoadState::Changes changes = m_loadState->setArchived(archived);
    if (!changes.archived)
        return;
    if (changes.loadError)
        Q_EMIT loadErrorChanged();
    Q_EMIT statusChanged();
}

void Document::updateArchived()
{
    // The file at the archive path decides. With invalid files the disk is not asked and the
    // document counts as not archived, which also clears a flag set earlier.
    setArchived(files().isValid() && fileExists(files().cloudArchivePath()));
}

void Document::setLastOpened(qint64 milliseconds)
{
    // The time belongs to the metadata, not to the content, so m_storeContent stays as it is.
    if (mutableMetadata().setLastOpened(milliseconds))
        Q_EMIT lastOpenedChanged();
}

void Document::updateLastOpened()
{
    setLastOpened(now());
}

quint64 Document::setPassword(const QString &password, int timeoutMs)
{
    return m_passwordHold->setPassword(password, timeoutMs);
}

quint64 Document::passwordTry() const
{
    // createWorker gives this number to the worker along with the password, and the worker sends
    // it back with a refusal, so that onPasswordRefused can tell which try is being answered.
    return m_passwordHold->passwordTry();
}

void Document::resetPassword()
{
    m_passwordHold->reset();
}

void Document::onInvalidPassword()
{
    m_passwordHold->onInvalidPassword();
}

void Document::onPasswordRefused(quint64 tried)
{
    // A slow refusal of an earlier try can arrive after the person typed the next password:
    // taken for the next one's, it said that one was wrong before it was tried and forgot it,
    // so that even the right one left the document locked. The next try's own answer follows.
    if (!m_passwordHold->refuses(tried)) {
        LOG_DEBUG(lcEntry, "Refusal of password try {} of {} is not the held try {}", tried, id(),
                  m_passwordHold->passwordTry());
        return;
    }
    // The signal comes before the reset, so that directly connected listeners, onInvalidPassword
    // among them, run while the refused password is still held.
    Q_EMIT invalidPassword();
    resetPassword();
}

void Document::onLoadingSucceeded()
{
    m_passwordHold->onLoadingSucceeded();
}

void Document::timerEvent(QTimerEvent *event)
{
    // Each timer event of the document goes to the password hold; another timer started on this
    // object would need its id told apart here first.
    m_passwordHold->timerEvent(event);
}

void Document::commitEpubLayout(const entry::file::EpubLayout &format)
{
    // The worker's layout is not taken over as it is: it is combined with the held one first, and
    // setEpubLayout then ignores a result equal to the present layout.
    setEpubLayout(m_epubLayout->withMarginsOf(format));
}

void Document::markSizeInBytesDirty()
{
    // Connected directly to the worker's linesStored, so it runs on the thread that emits the
    // signal. Keep it to setting this flag; measuring is left to recalculateSizeInBytes.
    m_sizeInBytesDirty = true;
}

void Document::markStoreContent()
{
    m_storeContent = true;
}

void Document::setLinesStoredTriggersUpload(bool value)
{
    // When false, onLinesStored still updates the modified times but requests no upload.
    m_linesStoredTriggersUpload = value;
}

void Document::recalculateSizeInBytes()
{
    // An archived document keeps the size known before, instead of having its files measured now.
    if (archived())
        return;
    const qint64 size = files().sizeInBytes();
    if (size == m_sizeInBytes)
        return;
    m_sizeInBytes = size;
    m_storeContent = true;
    Q_EMIT sizeInBytesChanged();
}

void Document::setKeyboardUsedDuringSession()
{
    m_extras->countKeyboardUse(now());
    // No check for a change is needed, as each call raises the count.
    m_storeContent = true;
}

void Document::markCreated()
{
    Entry::markCreated();
    // The format version lives in the local metadata and is written at once, so it does not wait
    // for a store of the content.
    m_localMetadata.setContentFormatVersion(m_formatVersion);
    m_localMetadata.store();
}

void Document::requestLocality(pefm::libs::navigation::ISelectiveSync::Locality locality)
{
    // A request doubles as a retry after a sync error, but only while this side owns the lock. The
    // error is cleared before the retry starts, and the locality request goes out in either case.
    if (hasSyncError() && ownsLock()) {
        setSyncError(false);
        handleSyncError(ConflictHandling::Retry);
    }
    Q_EMIT localityRequested(id(), locality);
}

void Document::emitPropertiesChanged()
{
    Q_EMIT lastOpenedPageChanged(lastOpenedPage());
    Q_EMIT lastOpenedChanged();
    // Unlike the other signals here, which go out without a check, this one needs 0 among the
    // pending changes; they are cleared only after the last signal.
    if (m_pendingChanges.contains(0))
        Q_EMIT pageMapChanged();
    Q_EMIT pageCountChanged(pageCount(), pageCount());
    Q_EMIT fileTypeChanged();
    Q_EMIT orientationChanged();
    Q_EMIT pageTagsChanged({pageIdAt(lastOpenedPage())});
    Q_EMIT subtextChanged();
    Q_EMIT thumbnailChanged();
    m_pendingChanges.clear();
}

const EntryTags &Document::tags() const
{
    return m_tags->entryTagList();
}

EntryTags &Document::tags()
{
    return m_tags->entryTagList();
}

bool Document::lockPages()
{
    // A worker gets here, and to unLockPages, through the pageLock callback made in createWorker,
    // on its own thread. The page lock reaches the entry's lock through the two lambdas passed in
    // the constructor.
    return m_pageLock->lock();
}

bool Document::unLockPages()
{
    return m_pageLock->unlock();
}

double Document::layoutProgress() const
{
    return m_epubLayout->progress();
}

DocumentIO::LoadErrorType Document::loadError() const
{
    return m_loadState->loadError();
}

bool Document::archived() const
{
    return m_loadState->archived();
}

bool Document::lockedByPassword() const
{
    return m_passwordHold->locked();
}

int Document::pageCount() const
{
    // The count is held apart from the ids, so the two can differ, for which createWorker logs a
    // warning.
    return m_pages->count();
}

const entry::file::EpubLayout &Document::epubLayout() const
{
    return m_epubLayout->layout();
}

const QString &Document::password() const
{
    return m_passwordHold->password();
}

const QMap<QString, QVariant> &Document::documentMetadata() const
{
    return m_extras->documentMetadata();
}

const QJsonObject &Document::keyboardMetadata() const
{
    return m_extras->keyboardMetadata();
}

const PageMap &Document::pageMap() const
{
    // A reference into the page list: a later merge or ensurePageMap changes what it shows, so
    // copy it to keep a state.
    return m_pages->pageMap();
}

const PageIdList &Document::pageIdList() const
{
    return m_pages->pageIdList();
}
