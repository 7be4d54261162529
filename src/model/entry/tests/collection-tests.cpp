/*
 * Tests what a folder works out from the entries below it and what it hands down to them. Status
 * and last-modified time come up from children and are cached, so some tests turn on whether a
 * value was asked for before a change. Trashing and the handling of sync errors go down the tree,
 * while adding refuses cycles. The last tests cover the content file, which holds a folder's tags,
 * and the wrapper that exposes the folder by property name.
 */
#include "entry/collection.h"
#include "entry/qmlcollectionwrapper.h"

#include "entry-test-support.h"

#include "testsupport/category-log.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using entrytest::LibraryTest;
using qztest::CategoryLogCapture;
using Status = Entry::Status;

class CollectionTest : public LibraryTest
{
protected:
    std::shared_ptr<Collection> folder(const char *name)
    {
        return Collection::create(QString::fromLatin1(name), root());
    }
};

TEST_F(CollectionTest, AnEmptyFolder)
{
    const auto a = folder("A");
    a->setLastModified(42);
    EXPECT_EQ(a->type(), Entry::Type::Collection);
    EXPECT_EQ(a->state(), Entry::State(Status::Ok));
    EXPECT_EQ(a->lastModified(), 42);
    EXPECT_EQ(a->count(), 0);
    EXPECT_FALSE(a->hasChildren());
    EXPECT_TRUE(entry::Id(a->id()).isUuid());
}

// The most urgent child status wins, sync errors first; other flags do not climb.
TEST_F(CollectionTest, StatusPrecedence)
{
    struct Row
    {
        const char *name;
        std::vector<Status> children;
        bool ownExcluded;
        Status expected;
    };
    // In the first row the winner comes first and in the next four it comes last, so neither
    // taking the first child nor the last would pass. The two ownExcluded rows set the parent's
    // own status: it shows only when the children yield nothing.
    const Row rows[] = {
        {"sync error over uploading",
         {Status::SyncError, Status::Uploading},
         false,
         Status::SyncError},
        {"sync error over document error",
         {Status::DocumentError, Status::SyncError},
         false,
         Status::SyncError},
        {"document error over exporting",
         {Status::Exporting, Status::DocumentError},
         false,
         Status::DocumentError},
        {"exporting over downloading",
         {Status::Downloading, Status::Exporting},
         false,
         Status::Exporting},
        {"downloading over uploading",
         {Status::Uploading, Status::Downloading},
         false,
         Status::Downloading},
        {"children only ok or excluded", {Status::Ok, Status::ExcludedFromSync}, false, Status::Ok},
        {"own status when nothing climbs",
         {Status::ExcludedFromSync},
         true,
         Status::ExcludedFromSync},
        {"children win over the own status", {Status::Uploading}, true, Status::Uploading},
    };
    for (const Row &row : rows) {
        // Each row starts from a fresh folder, so no cached status or child carries over from the
        // row before.
        const auto parent = folder("P");
        parent->setExcludedFromSync(row.ownExcluded);
        for (const Status status : row.children) {
            const auto child = makeEntry();
            switch (status) {
            case Status::SyncError:
                child->setSyncError(true);
                break;
            case Status::DocumentError:
                child->setDocumentError(true);
                break;
            case Status::Exporting:
                child->setExporting(true);
                break;
            case Status::Downloading:
                child->setDownloading(true);
                break;
            case Status::Uploading:
                child->setUploading(true);
                break;
            case Status::ExcludedFromSync:
                child->setExcludedFromSync(true);
                break;
            default:
                break;
            }
            parent->add(child);
        }
        EXPECT_EQ(parent->state(), Entry::State(row.expected)) << row.name;
    }
}

TEST_F(CollectionTest, AChildsStatusClimbsToComputedAncestors)
{
    const auto a = folder("A");
    const auto b = folder("B");
    const auto doc = makeEntry();
    a->add(b);
    b->add(doc);
    // Asking A computes B too, and only a computed folder announces the next change. The single
    // statusChanged below depends on this call.
    EXPECT_EQ(a->state(), Entry::State(Status::Ok));
    QSignalSpy aStatus(a.get(), &Entry::statusChanged);
    doc->setUploading(true);
    EXPECT_EQ(aStatus.count(), 1);
    EXPECT_EQ(a->state(), Entry::State(Status::Uploading));
    // B was computed on the way; A now too. A stop at an uncomputed ancestor:
    doc->setUploading(false);
    EXPECT_EQ(aStatus.count(), 2);
    doc->setDownloading(true);
    EXPECT_EQ(aStatus.count(), 2) << "B was not asked since, so nothing climbs past it";
    // The value is still right without the signal: asking A goes down through B to the document
    // again.
    EXPECT_EQ(a->state(), Entry::State(Status::Downloading));
}

TEST_F(CollectionTest, Cycles)
{
    const auto a = folder("A");
    const auto b = folder("B");
    a->add(b);
    // B already sits in A, so both adds would make A its own ancestor: A into A, and A into B.
    for (const auto &[name, child, target] :
         {std::tuple {"itself", a, a}, std::tuple {"its child", a, b}}) {
        QSignalSpy cycles(target.get(), &Collection::cycleDetected);
        CategoryLogCapture log("qz.document.entry");
        target->add(child);
        ASSERT_EQ(cycles.count(), 1) << name;
        // The signal comes from the folder that refused and carries the folder that was to be
        // added.
        EXPECT_EQ(cycles.at(0).at(0).value<std::shared_ptr<Collection>>(), child) << name;
        EXPECT_EQ(log.messages(QtWarningMsg),
                  QStringList {QStringLiteral("%1 is already an ancestor of %2, refusing to add")
                                   .arg(child->id().toString(), target->id().toString())})
            << name;
    }
    EXPECT_FALSE(b->hasChildren());
    // Moving a folder into its own descendant leaves it detached from its old parent.
    const auto top = folder("T");
    top->add(a);
    QSignalSpy cycles(b.get(), &Collection::cycleDetected);
    // A is taken out of T before B refuses it, and nothing puts it back, so T loses it and its
    // parent is null.
    b->reparentChild(a);
    EXPECT_EQ(cycles.count(), 1);
    EXPECT_FALSE(top->contains(a));
    EXPECT_EQ(a->parent(), nullptr);
}

TEST_F(CollectionTest, AddingAndRemoving)
{
    const auto a = folder("A");
    const auto doc = makeEntry();
    QSignalSpy children(a.get(), &Collection::childrenChanged);
    QSignalSpy parents(doc.get(), &Entry::parentChanged);
    a->add(doc);
    a->add(doc);
    // A second add of the same entry still raises both signals, but the folder lists it once.
    EXPECT_EQ(children.count(), 2);
    EXPECT_EQ(parents.count(), 2);
    EXPECT_EQ(a->count(), 1);
    EXPECT_EQ(doc->parent(), a);
    a->reparentChild(doc);
    // Reparenting to the current parent does nothing, so the count stays at 2.
    EXPECT_EQ(children.count(), 2);

    const auto stranger = makeEntry();
    // A small known time, so that the one written by remove is sure to be greater.
    a->setLastModified(1);
    QSignalSpy strangerParents(stranger.get(), &Entry::parentChanged);
    // The stranger was never a child, yet remove clears its parent, signals on both sides and
    // moves the folder's modified time forward.
    a->remove(stranger);
    EXPECT_EQ(strangerParents.count(), 1);
    EXPECT_EQ(strangerParents.at(0).at(0).value<std::shared_ptr<Collection>>(), nullptr);
    EXPECT_GT(a->lastModified(), 1);
    EXPECT_EQ(children.count(), 3);
    a->removeAll();
    EXPECT_FALSE(a->hasChildren());
    EXPECT_EQ(doc->parent(), nullptr);
}

TEST_F(CollectionTest, LastModifiedOfTheSubtree)
{
    const auto a = folder("A");
    const auto b = folder("B");
    const auto doc = makeEntry();
    a->setLastModified(10);
    b->setLastModified(5);
    doc->setLastModified(20);
    a->add(b);
    b->add(doc);
    // The greatest of 10, 5 and 20 wins, wherever in the subtree it is.
    EXPECT_EQ(a->lastModified(), 20);
    doc->setLastModified(30);
    EXPECT_EQ(a->lastModified(), 20) << "cached until invalidated";
    // This does not reach A: the first invalidation of A below still signals. The second is
    // silent, since A then holds nothing to drop.
    b->invalidateLastModified();
    QSignalSpy changes(a.get(), &Entry::lastModifiedChanged);
    a->invalidateLastModified();
    EXPECT_EQ(changes.count(), 1);
    a->invalidateLastModified();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(a->lastModified(), 30);
}

TEST_F(CollectionTest, Descendants)
{
    const auto a = folder("A");
    const auto b = folder("B");
    const auto d = makeEntry();
    const auto e = makeEntry();
    a->add(b);
    b->add(d);
    a->add(e);
    const QList<std::shared_ptr<Entry>> all = a->descendants();
    EXPECT_EQ(all.size(), 3);
    // Contents come before the folder that holds them, so walking the list meets D before B.
    EXPECT_LT(all.indexOf(d), all.indexOf(b));
    EXPECT_TRUE(all.contains(e));
    EXPECT_FALSE(all.contains(a));
}

TEST_F(CollectionTest, TrashAndSyncErrorsGoDown)
{
    const auto a = folder("A");
    const auto doc = makeEntry();
    a->add(doc);
    a->setTrashed(true);
    EXPECT_TRUE(doc->isTrashed());
    EXPECT_TRUE(a->isTrashed());
    // The failure file has to exist first, or the last check would pass without anything being
    // removed.
    writeFile(doc->id().toString() + QStringLiteral(".failure"), "x");
    doc->setSyncError(true);
    a->handleSyncError(Entry::ConflictHandling::NoAction);
    EXPECT_FALSE(doc->hasSyncError());
    EXPECT_FALSE(exists(doc->id().toString() + QStringLiteral(".failure")));
}

TEST_F(CollectionTest, ContentFile)
{
    const entry::Id id = writeMetadata(QStringLiteral("CollectionType"));
    const auto a = std::make_shared<Collection>(id, root());
    ASSERT_TRUE(a->load());
    EXPECT_TRUE(a->tagNames().isEmpty());
    EXPECT_TRUE(a->storeAuxiliaryData());
    // Without tags there is nothing to keep, and a store succeeds without making a content file.
    EXPECT_FALSE(exists(id.toString() + QStringLiteral(".content")));
    a->addEntryTag(QStringLiteral("t"));
    fileSystem.fail(fstest::FailingFileSystem::Operation::WriteFile);
    EXPECT_FALSE(a->storeAuxiliaryData());
    fileSystem.heal(fstest::FailingFileSystem::Operation::WriteFile);
    // The failed write left the tag pending: this store writes it, as the folder loaded next
    // shows.
    EXPECT_TRUE(a->storeAuxiliaryData());
    const auto again = std::make_shared<Collection>(id, root());
    ASSERT_TRUE(again->load());
    EXPECT_EQ(again->tagNames(), QStringList {"t"});
    // A content file that cannot be read does not make the folder fail.
    writeFile(id.toString() + QStringLiteral(".content"), "not json");
    EXPECT_TRUE(std::make_shared<Collection>(id, root())->load());
}

TEST_F(CollectionTest, QmlWrapper)
{
    const auto a = folder("A");
    QmlCollectionWrapper wrapper(a);
    // Properties are read by name at run time. An unknown name also reads as false, so it is the
    // true result further down that proves the property exists.
    EXPECT_FALSE(wrapper.property("hasChildren").toBool());
    QSignalSpy changes(&wrapper, &QmlCollectionWrapper::childrenChanged);
    const auto doc = makeEntry();
    a->add(doc);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(wrapper.property("hasChildren").toBool());
    EXPECT_EQ(wrapper.property("size").toInt(), 1);
    EXPECT_EQ(wrapper.childIds(), QList<entry::Id> {doc->id()});
    EXPECT_EQ(wrapper.property("type").value<Entry::Type>(), Entry::Type::Collection);
}

} // namespace
