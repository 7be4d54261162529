/*
 * Presents the pages of one document to QML as a flat list whose rows carry nothing but their
 * index. The library and the document id may be set in either order, and an id without a library
 * waits in a pending slot. Both setters look the entry up and pass it to showDocument, which swaps
 * the document inside a model reset and moves the signal connections with it.
 */
#include "library/pagepickermodel.h"

#include "entry/document.h"
#include "library/library.h"

#include "library-log.h"

PagePickerModel::PagePickerModel(QObject *parent) : QAbstractListModel(parent) { }

PagePickerModel::~PagePickerModel() = default;

int PagePickerModel::rowCount(const QModelIndex &) const
{
    return m_document ? m_document->pageCount() : 0;
}

QVariant PagePickerModel::data(const QModelIndex &index, int role) const
{
    if (!m_document || role != PageNumberRole || index.row() < 0
        || index.row() >= m_document->pageCount())
        return {};
    // The value is the zero-based row: a document of three pages answers 0, 1 and 2, and row 3
    // gives an empty QVariant.
    return index.row();
}

QHash<int, QByteArray> PagePickerModel::roleNames() const
{
    return {{PageNumberRole, QByteArrayLiteral("pageNumber")}};
}

pefm::libs::library::Library *PagePickerModel::library() const
{
    return m_library.data();
}

void PagePickerModel::setLibrary(pefm::libs::library::Library *library)
{
    m_library = library;
    Q_EMIT libraryChanged();
    // QML sets bound properties in no promised order: an id that came first is shown now.
    if (m_library && m_pendingId) {
        // The slot is emptied before the document is shown, so code that reacts to the signals
        // below cannot pick up the same id twice.
        const entry::Id id = *std::exchange(m_pendingId, std::nullopt);
        showDocument(std::dynamic_pointer_cast<Document>(m_library->entry(id)), id);
    }
}

entry::Id PagePickerModel::documentId() const
{
    return m_document ? m_document->id() : entry::Id();
}

void PagePickerModel::connectDocument(bool connect)
{
    Document *document = m_document.get();
    if (!document)
        return;
    if (connect) {
        QObject::connect(document, &Document::pageAdded, this, &PagePickerModel::resetModel);
        QObject::connect(document, &Document::pagesAdded, this, &PagePickerModel::resetModel);
        QObject::connect(document, &Document::pagesMoved, this, &PagePickerModel::resetModel);
        QObject::connect(document, &Document::pagesRemoved, this, &PagePickerModel::resetModel);
        QObject::connect(document, &Document::pageMapChanged, this, &PagePickerModel::resetModel);
    } else {
        QObject::disconnect(document, &Document::pageAdded, this, &PagePickerModel::resetModel);
        QObject::disconnect(document, &Document::pagesAdded, this, &PagePickerModel::resetModel);
        QObject::disconnect(document, &Document::pagesMoved, this, &PagePickerModel::resetModel);
        QObject::disconnect(document, &Document::pagesRemoved, this, &PagePickerModel::resetModel);
        QObject::disconnect(document, &Document::pageMapChanged, this,
                            &PagePickerModel::resetModel);
    }
}

void PagePickerModel::setDocumentId(const entry::Id &id)
{
    if (!m_library) {
        LOG_DEBUG(lcLibrary, "Page picker: document {} waits for a library", id);
        m_pendingId = id;
        // The former document's pages leave the list at once and do not stand under the new id
        // while it waits.
        showDocument(nullptr, id);
        return;
    }
    m_pendingId.reset();
    showDocument(std::dynamic_pointer_cast<Document>(m_library->entry(id)), id);
}

void PagePickerModel::showDocument(std::shared_ptr<Document> document, const entry::Id &id)
{
    if (document == m_document)
        return;
    // connectDocument works on m_document, so the old document has to be disconnected before the
    // assignment and the new one connected after it.
    connectDocument(false);
    beginResetModel();
    m_document = std::move(document);
    connectDocument(true);
    endResetModel();
    Q_EMIT documentIdChanged(id);
}

// A moved page changes no row's value, so only a full reset makes the views build their rows
// again.
void PagePickerModel::resetModel()
{
    beginResetModel();
    endResetModel();
    Q_EMIT modelDataChanged();
}
