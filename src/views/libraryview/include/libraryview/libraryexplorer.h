#pragma once

// The library's side of the navigation interfaces: signal-only objects through which a
// library browser asks the rest of the program to open a document at a page (with the
// highlights of a search), to mail an entry or to rename it, and the holder of a document
// searcher that the in-document search adopts. Nothing here has behaviour of its own.

#include "library/pagesearchdetails.h"

#include "entryfile/entry-id.h"

#include "navigation/iexport.h"
#include "navigation/inavigator.h"

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <memory>
#include <string>

namespace pefm::libs::library {

// Searches a document's handwriting; a caller that has one supplies it.
class DocumentSearcher
{
public:
    virtual ~DocumentSearcher() = default;
    virtual DocumentSearchResults searchDocument(const QByteArray &documentId,
                                                 const std::string &searchText)
        = 0;
    virtual DocumentSearchResults searchDocumentPage(const QByteArray &documentId,
                                                     const std::string &searchText,
                                                     std::int32_t page)
        = 0;
};

class EntityAction : public QObject, public navigation::IEntityAction
{
    Q_OBJECT
    Q_INTERFACES(pefm::libs::navigation::IEntityAction)

public:
    using QObject::QObject;
    ~EntityAction() override;

Q_SIGNALS:
    void sendMail(entry::Id entryId);
    void renameEntry(entry::Id entryId);
};

class EntityOpen : public QObject, public navigation::IOpen
{
    Q_OBJECT
    Q_INTERFACES(pefm::libs::navigation::IOpen)

public:
    using QObject::QObject;
    ~EntityOpen() override;

Q_SIGNALS:
    void openDocument(entry::Id document, int page, pefm::libs::library::HighlightDetails details);
};

class EntityInfo : public QObject, public navigation::IEntityInfo
{
    Q_OBJECT
    Q_INTERFACES(pefm::libs::navigation::IEntityInfo)

public:
    using QObject::QObject;
    ~EntityInfo() override;

Q_SIGNALS:
    void openDocument(entry::Id documentId, int page);
};

class Export : public navigation::IExport
{
    Q_OBJECT

public:
    using IExport::IExport;
    ~Export() override;

Q_SIGNALS:
    void openDocument(entry::Id documentId, int page,
                      pefm::libs::library::HighlightDetails details);
};

} // namespace pefm::libs::library

class LibraryExplorer : public pefm::libs::navigation::INavigator
{
    Q_OBJECT

public:
    using INavigator::INavigator;
    ~LibraryExplorer() override;

Q_SIGNALS:
    void openDocument(entry::Id documentId, int page,
                      pefm::libs::library::HighlightDetails highlightDetails);
    void sendMail(entry::Id entryId);
    void renameEntry(entry::Id entryId);
};

class LibrarySearcher : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~LibrarySearcher() override;

    std::shared_ptr<pefm::libs::library::DocumentSearcher> documentSearcher() const
    {
        return m_documentSearcher;
    }

private:
    std::shared_ptr<pefm::libs::library::DocumentSearcher> m_documentSearcher;
};
