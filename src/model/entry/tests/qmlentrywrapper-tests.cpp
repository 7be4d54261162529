/*
 * Covers the wrapper through which QML sees a library entry. Changes are made on the entry and
 * observed on the wrapper as property values and signal counts, and some invokables are called by
 * name through the meta-object system, as QML would call them. The wrapper shares ownership of its
 * entry, so several wrappers can follow one entry and go away independently.
 */
#include "entry/qmlentrywrapper.h"

#include "entry-test-support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using entrytest::LibraryTest;

class QmlEntryWrapperTest : public LibraryTest
{ };

TEST_F(QmlEntryWrapperTest, NullEntryIsFatal)
{
    EXPECT_DEATH(QmlEntryWrapper(std::shared_ptr<Entry>()), "Can't pass null-entry");
}

TEST_F(QmlEntryWrapperTest, RenameReachesTheWrapperOnce)
{
    const auto entry = makeEntry();
    QmlEntryWrapper wrapper(entry);
    QSignalSpy names(&wrapper, &QmlEntryWrapper::visibleNameChanged);
    entry->setVisibleName(QStringLiteral("Renamed"));
    EXPECT_EQ(names.count(), 1);
    // The relayed signal carries no arguments; the new name is read from the property.
    EXPECT_TRUE(names.at(0).isEmpty());
    EXPECT_EQ(wrapper.property("visibleName").toString(), QStringLiteral("Renamed"));
}

TEST_F(QmlEntryWrapperTest, CreatedTimeMovesOnlyTheText)
{
    const auto entry = makeEntry();
    QmlEntryWrapper wrapper(entry);
    QSignalSpy text(&wrapper, &QmlEntryWrapper::createdTextChanged);
    QSignalSpy time(&wrapper, &QmlEntryWrapper::createdTimeChanged);
    entry->setCreatedTime(1000);
    EXPECT_EQ(text.count(), 1);
    // A new creation time is announced through the text's signal alone, although the createdTime
    // property already returns the new value.
    EXPECT_EQ(time.count(), 0);
    EXPECT_EQ(wrapper.property("createdTime").toLongLong(), 1000);
}

TEST_F(QmlEntryWrapperTest, StatusAndExport)
{
    const auto entry = makeEntry();
    QmlEntryWrapper wrapper(entry);
    entry->setSyncError(true);
    entry->setExporting(true);
    entry->setExportProgress(0.25);
    // Export shows in its own properties and adds nothing to the status, which holds just the sync
    // error.
    EXPECT_EQ(wrapper.property("status").value<Entry::State>(),
              Entry::State(Entry::Status::SyncError));
    EXPECT_TRUE(wrapper.property("isExporting").toBool());
    EXPECT_EQ(wrapper.property("exportProgress").toDouble(), 0.25);
    QSignalSpy cancelled(entry.get(), &Entry::exportCanceled);
    QMetaObject::invokeMethod(&wrapper, "abortExport");
    EXPECT_EQ(cancelled.count(), 1);
    // Aborting also puts the progress back, here from 0.25 to 0.
    EXPECT_EQ(wrapper.property("exportProgress").toDouble(), 0.0);
}

TEST_F(QmlEntryWrapperTest, TwoWrappersOfOneEntry)
{
    const auto entry = makeEntry();
    auto first = std::make_unique<QmlEntryWrapper>(entry);
    QmlEntryWrapper second(entry);
    QSignalSpy pinned(&second, &QmlEntryWrapper::isPinnedChanged);
    entry->setPinned(true);
    // Destroying one wrapper between the two changes must not cut off the other, which therefore
    // counts both the pinning and the unpinning.
    first.reset();
    entry->setPinned(false);
    EXPECT_EQ(pinned.count(), 2);
    EXPECT_FALSE(second.property("isPinned").toBool());
    // One reference is the test's and one is the second wrapper's; had the first left its own
    // behind, the count would be 3.
    EXPECT_EQ(entry.use_count(), 2);
}

TEST_F(QmlEntryWrapperTest, PropertiesAndInvokables)
{
    const auto entry = makeEntry();
    entry->setSource(QStringLiteral("com.corvantine.practica"));
    entry->addEntryTag(QStringLiteral("t"));
    QmlEntryWrapper wrapper(entry);
    EXPECT_EQ(wrapper.property("id").value<entry::Id>(), entry->id());
    EXPECT_TRUE(wrapper.property("isPracticaContent").toBool());
    EXPECT_EQ(wrapper.property("eventSource").toString(), QStringLiteral("practica_import"));
    EXPECT_EQ(wrapper.property("source").toString(), QStringLiteral("com.corvantine.practica"));
    EXPECT_EQ(wrapper.property("tags").toStringList(), QStringList {"t"});
    QString base;
    QMetaObject::invokeMethod(&wrapper, "baseFilePath", Q_RETURN_ARG(QString, base));
    // The base path is the root followed by the id, with no extension.
    EXPECT_EQ(base, root() + entry->id().toString());
    writeFile(entry->id().toString() + QStringLiteral(".failure"), "f");
    entry->setSyncError(true);
    QMetaObject::invokeMethod(&wrapper, "handleSyncError",
                              Q_ARG(Entry::ConflictHandling, Entry::ConflictHandling::NoAction));
    // Even NoAction clears the entry's error flag.
    EXPECT_FALSE(entry->hasSyncError());
}

} // namespace
