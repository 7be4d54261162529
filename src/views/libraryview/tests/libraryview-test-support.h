#pragma once

// A library in memory for the view tests: folders and documents are made, given their
// names, kinds, times and tags, and attached to their parents without touching the disk
// beyond the library folder of the test.

#include "library/library.h"

#include "entry/collection.h"
#include "entry/document.h"

#include "filesystem/file-system.h"

#include "entry-test-support.h"
#include "testsupport/fixtures.h"
#include "testsupport/qstring-print.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>

// The tests describe entries with designated initializers that name only what matters.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace libraryviewtest {

using entrytest::waitUntil;

struct DocumentTraits
{
    QString name;
    Document::FileType type = Document::FileType::Notebook;
    qint64 lastModified = 1000;
    bool pinned = false;
    QStringList tags;
    qint64 createdTime = 0;
    qint64 lastOpened = 0;
    int pageCount = 1;
    bool archived = false;
    // Who edits its pages: null, as in a library no one signed in to, refuses every edit.
    crdt::Uuid author {};
};

class LibraryViewTest : public ::testing::Test
{
protected:
    LibraryViewTest()
        : library(std::make_unique<pefm::libs::library::Library>(
            pefm::libs::library::LibraryConfig {m_dir.path() + QLatin1Char('/'), 2000}))
    { }

    std::shared_ptr<Collection> addFolder(const QString &name, const entry::Id &parent = {},
                                          bool pinned = false)
    {
        auto folder = std::make_shared<Collection>(entry::Id::createUuid(), basePath());
        folder->setVisibleName(name);
        folder->setPinned(pinned);
        attach(folder, parent);
        return folder;
    }

    std::shared_ptr<Document> addDocument(const DocumentTraits &traits, const entry::Id &parent = {})
    {
        auto document
            = std::make_shared<Document>(entry::Id::createUuid(), basePath(), traits.author);
        document->setVisibleName(traits.name);
        document->setFileType(traits.type);
        document->setPinned(traits.pinned);
        document->setPageCount(traits.pageCount);
        document->setArchived(traits.archived);
        if (!traits.tags.isEmpty())
            document->setEntryTags(traits.tags, {});
        if (traits.lastOpened)
            document->setLastOpened(traits.lastOpened);
        document->setCreatedTime(traits.createdTime);
        attach(document, parent);
        // Last: attaching to a folder counts as a change of the document.
        document->setLastModified(traits.lastModified);
        return document;
    }

    void attach(const std::shared_ptr<Entry> &entry, const entry::Id &parent)
    {
        entry->setParentId(parent);
        library->insertExistingEntry(entry);
        library->attachToParent(entry, pefm::libs::library::Library::OrphanType::Transient);
    }

    QString basePath() const { return m_dir.path() + QLatin1Char('/'); }

    static void processEvents() { QCoreApplication::processEvents(); }

    // The names of the published ids, in order.
    QStringList namesOf(const QList<entry::Id> &ids) const
    {
        QStringList names;
        for (const entry::Id &id : ids) {
            const std::shared_ptr<Entry> entry = library->entry(id);
            names.append(entry ? entry->visibleName() : QStringLiteral("<gone>"));
        }
        return names;
    }

    FileSystem m_fileSystem;
    qztest::TempDir m_dir;
    std::unique_ptr<pefm::libs::library::Library> library;
};

} // namespace libraryviewtest
