#pragma once

// The rows of the page grid of the document view: one per page of one document, carrying
// only the page number. Every change of the document's page structure resets the whole
// model, so the grid rebuilds its cells. GUI thread only.

#include "entryfile/entry-id.h"
#include "library/library.h"

#include <QAbstractListModel>
#include <QPointer>

#include <memory>
#include <optional>

class Document;

class PagePickerModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(
        pefm::libs::library::Library *library READ library WRITE setLibrary NOTIFY libraryChanged)
    Q_PROPERTY(entry::Id documentId READ documentId WRITE setDocumentId NOTIFY documentIdChanged)

public:
    static constexpr int PageNumberRole = Qt::UserRole;

    explicit PagePickerModel(QObject *parent = nullptr);
    ~PagePickerModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    pefm::libs::library::Library *library() const;
    void setLibrary(pefm::libs::library::Library *library);
    entry::Id documentId() const;
    // An id set before the library is looked up once the library comes.
    void setDocumentId(const entry::Id &id);

Q_SIGNALS:
    void documentIdChanged(entry::Id documentId);
    void modelDataChanged();
    void libraryChanged();

private Q_SLOTS:
    void resetModel();

private:
    void connectDocument(bool connect);
    void showDocument(std::shared_ptr<Document> document, const entry::Id &id);

    std::shared_ptr<Document> m_document;
    QPointer<pefm::libs::library::Library> m_library;
    // Given while there was no library to look it up in.
    std::optional<entry::Id> m_pendingId;
};
