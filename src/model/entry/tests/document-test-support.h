/*
 * Gives the document tests a fixture that makes documents in the test library's root, in memory or
 * from files. For a stored one, writeDocument() puts the files in place and returns the id, which
 * loadDocument() then reads.
 */
#pragma once

// Documents of a small library of the test's own, written file by file.

#include "entry/document.h"

#include "entry-test-support.h"
#include "fake-document-worker.h"

#include <QJsonArray>

namespace entrytest {

inline crdt::Uuid testAuthor()
{
    return crdt::Uuid::fromString("11111111-2222-3333-4444-555555555555");
}

class DocumentTest : public LibraryTest
{
protected:
    std::shared_ptr<Document> makeDocument(const entry::Id &id
                                           = entry::Id(entry::createUuidString()))
    {
        return std::make_shared<Document>(id, root(), testAuthor());
    }
    // A document on disk: its metadata and, unless null, its content object.
    entry::Id writeDocument(const QJsonObject &content, const QString &name = QStringLiteral("Doc"))
    {
        const entry::Id id = writeMetadata(QStringLiteral("DocumentType"), name);
        // An empty object writes no content file at all, leaving a document with metadata only.
        if (!content.isEmpty())
            writeJson(id.toString() + QStringLiteral(".content"), content);
        return id;
    }
    std::shared_ptr<Document> loadDocument(const entry::Id &id)
    {
        auto document = makeDocument(id);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns one.
        EXPECT_TRUE(document->load());
        return document;
    }
    QString pageFile(const entry::Id &id, const QString &page) const
    {
        return id.toString() + QLatin1Char('/') + page + QStringLiteral(".qz");
    }
    static QJsonObject version1(const QStringList &pages)
    {
        // The older form lists page ids directly, without a page map.
        return QJsonObject {{"formatVersion", 1},
                            {"fileType", "notebook"},
                            {"pages", QJsonArray::fromStringList(pages)},
                            {"pageCount", pages.size()}};
    }
};

} // namespace entrytest
