#pragma once

// What the library's tests share: a library folder of their own, written entry by entry,
// behind a file system that fails on demand and reports the free space it is told; a plain
// entry kind for custom templates; and a library that loads that folder.

#include "library/library.h"
#include "library/loadworker.h"

#include "entry/collection.h"
#include "entry/document.h"
#include "entry/library-cache.h"

#include "entry-test-support.h"
#include "entryfile/entry-id.h"
#include "failing-file-system.h"
#include "testsupport/fixtures.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace librarytest {

// Answers availableSpace with the given number while one is set, below one folder with a
// number of its own while that is set.
class SpaceFileSystem : public fstest::FailingFileSystem
{
public:
    std::optional<qint64> availableSpace(const QString &path) override
    {
        if (reportedSpaceBelow && path.startsWith(reportedSpaceBelow->first))
            return reportedSpaceBelow->second;
        if (reportedSpace)
            return *reportedSpace;
        return FailingFileSystem::availableSpace(path);
    }
    bool isWritableFolder(const QString &path) override
    {
        return !readOnly && FailingFileSystem::isWritableFolder(path);
    }
    std::unique_ptr<FileLockerImpl> createLockFile(const QString &path) override
    {
        if (beforeLockFile)
            beforeLockFile(path);
        return FailingFileSystem::createLockFile(path);
    }
    std::optional<std::optional<qint64>> reportedSpace;
    // Called with the path of each lock object about to be made, on the thread that makes
    // it; set before anything else uses the file system.
    std::function<void(const QString &)> beforeLockFile;
    // As a library on a volume mounted read-only.
    bool readOnly = false;
    std::optional<std::pair<QString, qint64>> reportedSpaceBelow;
};

// A custom template as far as the library sees one.
class TemplateEntry : public Entry
{
public:
    using Entry::Entry;
    Type type() const override { return Type::Template; }
    bool loadAuxiliaryData(LoadMode, const LibraryCache &) override { return true; }
    bool storeAuxiliaryData() override { return true; }
    const EntryTags &tags() const override { return m_tags; }
    EntryTags &tags() override { return m_tags; }

private:
    EntryTags m_tags;
};

using entrytest::waitUntil;

class LibraryTest : public ::testing::Test
{
protected:
    LibraryTest()
    {
        pefm::libs::library::setTemplateEntryFactory(
            [](const entry::Id &id, const QString &basePath) {
                return std::make_shared<TemplateEntry>(id, basePath);
            });
    }
    ~LibraryTest() override { pefm::libs::library::setTemplateEntryFactory({}); }

    QString root() const { return m_dir.path() + QLatin1Char('/'); }
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    bool exists(const QString &relative) const { return QFileInfo::exists(path(relative)); }
    QString writeFile(const QString &relative, const QByteArray &contents = {}) const
    {
        return m_dir.writeFile(relative, contents);
    }
    QString makeDir(const QString &relative) const { return m_dir.makeDir(relative); }

    // Writes "<id>.metadata" of an entry of the type ("DocumentType", "CollectionType",
    // "TemplateType", ...) and returns the id.
    entry::Id writeEntry(const QString &type, const QString &name = QStringLiteral("Notes"),
                         const entry::Id &parent = {},
                         const entry::Id &id = entry::Id(entry::createUuidString()))
    {
        QJsonObject object {{"type", type}, {"visibleName", name}};
        if (!parent.isEmpty())
            object.insert("parent", parent.toString());
        writeFile(id.toString() + QStringLiteral(".metadata"),
                  QJsonDocument(object).toJson(QJsonDocument::Compact));
        return id;
    }
    entry::Id writeDocument(const QString &name = QStringLiteral("Notes"),
                            const entry::Id &parent = {})
    {
        return writeEntry(QStringLiteral("DocumentType"), name, parent);
    }
    entry::Id writeFolder(const QString &name = QStringLiteral("Folder"),
                          const entry::Id &parent = {})
    {
        return writeEntry(QStringLiteral("CollectionType"), name, parent);
    }

    std::unique_ptr<pefm::libs::library::Library> makeLibrary()
    {
        return std::make_unique<pefm::libs::library::Library>(
            pefm::libs::library::LibraryConfig {root(), 2000});
    }
    // A library that has loaded the folder and is Ready.
    std::unique_ptr<pefm::libs::library::Library> loadLibrary()
    {
        auto library = makeLibrary();
        EXPECT_TRUE(library->init());
        EXPECT_TRUE(waitUntil([&] { return library->isReady(); }));
        return library;
    }

    SpaceFileSystem fileSystem;
    qztest::TempDir m_dir;
};

} // namespace librarytest
