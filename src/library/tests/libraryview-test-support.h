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

struct DocumentSpec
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

    std::shared_ptr<Document> addDocument(const DocumentSpec &spec, const entry::Id &parent = {})
    {
        auto document
            = std::make_shared<Document>(entry::Id::createUuid(), basePath(), crdt::Uuid());
        document->setVisibleName(spec.name);
        document->setFileType(spec.type);
        document->setPinned(spec.pinned);
        document->setPageCount(spec.pageCount);
        document->setArchived(spec.archived);
        if (!spec.tags.isEmpty())
            document->setEntryTags(spec.tags, {});
        if (spec.lastOpened)
            document->setLastOpened(spec.lastOpened);
        document->setCreatedTime(spec.createdTime);
        attach(document, parent);
        // Last: attaching to a folder counts as a change of the document.
        document->setLastModified(spec.lastModified);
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
