// The document's state to and from the object of its content file. The object last read is
// kept and written back with the known keys replaced, so keys of other programs survive.

#include "document/document-parts.h"
#include "entry/contentmetadata.h"
#include "entry/document.h"

#include "entry-log.h"

#include "filesystem/file-system.h"

namespace {

// Keys that the content object written back always takes from the document's own state:
// the copy kept for the keys of other programs needs none of them (the page map alone is
// most of a content file).
void dropRewrittenContentKeys(QJsonObject &content, int formatVersion)
{
    static const char *const kAlwaysWritten[] = {"pageCount",
                                                 "formatVersion",
                                                 "fileType",
                                                 "coverPageNumber",
                                                 "textScale",
                                                 "lineHeight",
                                                 "fontName",
                                                 "orientation",
                                                 "zoomMode",
                                                 "customZoomScale",
                                                 "customZoomCenterX",
                                                 "customZoomCenterY",
                                                 "customZoomPageWidth",
                                                 "customZoomPageHeight",
                                                 "customZoomOrientation",
                                                 "extraMetadata",
                                                 "documentMetadata",
                                                 "sizeInBytes",
                                                 "tags",
                                                 "pageTags"};
    for (const char *key : kAlwaysWritten)
        content.remove(QLatin1String(key));
    // A document's format only rises, to 2, whose content always gets its page map and
    // never the lists of format 1.
    if (formatVersion == 2) {
        for (const char *key : {"cPages", "pages", "redirectionPageMap", "originalPageCount"})
            content.remove(QLatin1String(key));
    } else if (formatVersion == 1) {
        content.remove(QLatin1String("originalPageCount"));
    }
}

} // namespace

QJsonObject Document::contentMetadataJson() const
{
    QJsonObject content = m_rawContent;
    writeEntryTags(content, tagList());
    fillContentFromDocument(content, *this);
    return content;
}

bool Document::setContentMetadata(const QJsonObject &content)
{
    LOG_DEBUG(lcEntry, "setting content metadata");
    if (::hasEntryTags(content))
        tags().replace(::entryTags(content));
    m_rawContent = content;

    QString fileTypeText = content.value(QLatin1String("fileType")).toString();
    // An older content file names no type: the first kind whose imported file is there.
    if (fileTypeText.isEmpty()) {
        fileTypeText = fileTypeToString(FileType::Notebook);
        for (const entry::kinds::FileKind &kind : entry::kinds::kFileKinds) {
            const entry::kinds::Suffixes &source = kind.sourceFiles.value;
            if (!source.empty()
                && fileExists(baseFilePath() + entry::kinds::qs(source.front()).toString())) {
                fileTypeText = fileTypeToString(kind.type.value);
                break;
            }
        }
    }
    m_fileType = fileTypeFromString(fileTypeText);
    if (m_fileType == FileType::Undefined) {
        LOG_WARNING(lcEntry, "Read fileType is undefined, falling back to Notebook for {:?}", id());
        m_fileType = FileType::Notebook;
    }

    const int previousVersion = m_formatVersion;
    m_formatVersion = readFormatVersion(content, 1);
    if (content.contains(QLatin1String("lockedByPassword")))
        m_passwordHold->markLocked();

    if (m_formatVersion == 1) {
        if (previousVersion == 2)
            LOG_WARNING(lcEntry, "Downgrading from version 2 to version 1 during load");
        if (m_pages->readVersion1(content, m_fileType == FileType::Notebook))
            m_pendingChanges.append(0);
    } else if (m_formatVersion == 2) {
        if (previousVersion == 1)
            ensurePageMap();
        if (m_pages->readVersion2(content))
            m_pendingChanges.append(0);
    }

    if (metadata().lastOpenedPage() < 0)
        mutableMetadata().setLastOpenedPage(
            content.value(QLatin1String("lastOpenedPage")).toInt(0));
    m_coverPageNumber = content.value(QLatin1String("coverPageNumber")).toInt(-1);
    const QJsonValue size = content.value(QLatin1String("sizeInBytes"));
    if (!size.isUndefined())
        m_sizeInBytes = size.toString().toLongLong();
    else if (!archived())
        // Known from the files; it goes into the content with the document's next change,
        // as a store for it alone would rewrite a synced file on whichever device reads it.
        m_sizeInBytes = files().sizeInBytes();
    if (m_epubLayout->read(content)) {
        m_storeContent = true;
        Q_EMIT epubLayoutChanged(epubLayout());
    }
    const DocumentViewSettings::Changes view = m_view->read(content);
    if (view.backgroundFilter)
        Q_EMIT viewBackgroundFilterChanged();
    if (m_extras->readExtraAndDocumentMetadata(content))
        m_storeContent = true;
    if (::hasPageTags(content))
        m_tags->assignPageTags(::pageTags(content));

    if (view.zoomMode)
        Q_EMIT zoomModeChanged();
    if (view.customZoom)
        Q_EMIT customZoomChanged();
    Q_EMIT subtextChanged();
    Q_EMIT thumbnailChanged();
    m_extras->readKeyboardMetadata(content);
    dropRewrittenContentKeys(m_rawContent, m_formatVersion);
    return true;
}

void Document::setDocumentMetadata(QMap<QString, QVariant> metadata)
{
    const QStringList keys = metadata.keys();
    if (!m_extras->setDocumentMetadata(std::move(metadata)))
        return;
    LOG_DEBUG(lcEntry, "Setting document metadata: {}", keys);
    m_storeContent = true;
    Q_EMIT documentMetadataChanged();
}
