#pragma once

// The pages selected in one document, held both by page number and by page id. The ids
// anchor the selection: when the document's worker adds, deletes or moves pages, the
// numbers are worked out again from the ids, so the selection follows its pages and loses
// the deleted ones. It also tells which selected pages are note pages (every page of a
// notebook; in a PDF or EPUB document the pages the user added) and, on the worker thread,
// whether the selected pages hold typed text.
//
// GUI thread only; the has-text answer comes back through a relay, queued.

#include "library/library.h"

#include "entry/document.h"

#include "entryfile/entry-id.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class DocumentWorker;

class PageSelectionRelay : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~PageSelectionRelay() override;

Q_SIGNALS:
    void hasTextResult(bool hasText);
};

class PageSelection : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<int> pages READ pages WRITE setPageNumbers NOTIFY selectionChanged)
    Q_PROPERTY(QList<int> notePages READ notePages NOTIFY selectionChanged)
    Q_PROPERTY(QStringList pageIds READ pageIds WRITE setPageIds NOTIFY selectionChanged)
    Q_PROPERTY(
        pefm::libs::library::Library *library READ library WRITE setLibrary NOTIFY libraryChanged)
    Q_PROPERTY(entry::Id documentId READ documentId WRITE setDocumentId NOTIFY documentIdChanged)
    Q_PROPERTY(bool containsOriginalPages READ containsOriginalPages NOTIFY selectionChanged)
    Q_PROPERTY(int notePageCount READ notePageCount NOTIFY selectionChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY selectionChanged)
    Q_PROPERTY(bool singleSelection MEMBER m_singleSelection)
    Q_PROPERTY(bool removeDuplicates MEMBER m_removeDuplicates)
    Q_PROPERTY(bool selectionHasText READ selectionHasText NOTIFY selectionHasTextChanged)

public:
    explicit PageSelection(QObject *parent = nullptr);
    ~PageSelection() override;

    QList<int> pages() const { return m_pageNumbers; }
    QList<int> notePages();
    QStringList pageIds() const { return m_pageIds; }
    pefm::libs::library::Library *library() const { return m_library; }
    void setLibrary(pefm::libs::library::Library *library);
    entry::Id documentId() const;
    void setDocumentId(const entry::Id &id);
    bool containsOriginalPages();
    int notePageCount();
    int count() const { return int(m_pageNumbers.size()); }
    bool isEmpty() const { return m_pageNumbers.isEmpty(); }
    bool selectionHasText();

    // "1-3, 6": the numbers as stored, 1-based, runs of consecutive numbers joined.
    static QString groupedText(const QList<int> &pageNumbers);

    Q_INVOKABLE bool isSelected(int pageNumber) const { return m_pageNumbers.contains(pageNumber); }
    Q_INVOKABLE void cancelMovePagesAction();

public Q_SLOTS:
    void setPageNumbers(QList<int> pages);
    void setPageIds(QStringList pageIds);
    void add(int pageNumber);
    void remove(int pageNumber);
    void toggle(int pageNumber);
    void clear();
    void addRange(int from, int to);
    QString groupedSelectionString() const { return groupedText(m_pageNumbers); }

Q_SIGNALS:
    void selectionChanged();
    void documentIdChanged();
    void countChanged();
    void selectionHasTextChanged();
    void movePagesActionCancelled();
    void libraryChanged();

private:
    void updateSelection();
    void updatePageNumbers();
    void queryHasText();
    void doQueryHasText();
    void setSelectionHasText(bool hasText);
    void connectWorker();

    QList<int> m_pageNumbers;
    QStringList m_pageIds;
    std::optional<QList<int>> m_notePages;
    pefm::libs::library::Library *m_library = nullptr;
    std::shared_ptr<Document> m_document;
    std::shared_ptr<DocumentWorker> m_worker;
    std::shared_ptr<PageSelectionRelay> m_relay;
    int m_lastCount = 0;
    bool m_selectionHasText = false;
    bool m_hasTextRequested = false;
    bool m_hasTextQueryPending = false;
    bool m_singleSelection = false;
    bool m_removeDuplicates = false;
};
