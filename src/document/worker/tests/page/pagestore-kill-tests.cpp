// A writer of a page killed at any moment of its store: the page then loads with the old
// content or the new one, never with less.

#include "worker/page/pageio.h"

#include "page-test-support.h"

#include "filesystem/file-system.h"

#include "testsupport/child-process.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <random>
#include <thread>

namespace {

constexpr char kStoringMarker[] = "storing";

// Adds a stroke and stores the page, again and again, until it is killed; after every
// store it says how many strokes the stored page has.
TEST(PageStoreChild, DISABLED_EditAndStoreForever)
{
    FileSystem fileSystem;
    const entry::Files files(qEnvironmentVariable("QZ_PAGE_CHILD_ROOT"),
                             entry::Id(qEnvironmentVariable("QZ_PAGE_CHILD_DOCUMENT")));
    const QString pageId = qEnvironmentVariable("QZ_PAGE_CHILD_PAGE");
    Page page;
    page.lock();
    ASSERT_NE(PageIO::loadPage(page, {files, pageId}, {}).status,
              PageIO::LoadPageStatus::OtherError);
    page.scene().setAuthor(pagetest::kAuthor, false, true);
    page.setStatus({Page::StatusCode::Ready, {}});
    qztest::tellParent(kStoringMarker);
    for (int round = 0;; ++round) {
        pagetest::appendStrokes(page.scene(), 1, 40, float(round));
        ASSERT_EQ(PageIO::storePage(nullptr, {&page, {files, pageId}, false}),
                  PageIO::StorePageResult::AllStored);
        std::cout << "stored " << pagetest::strokeCount(page.scene()) << std::endl;
    }
}

// The last count the child reported, or fallback when it reported none.
int lastReported(const QByteArray &output, int fallback)
{
    int last = fallback;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("stored "))
            last = line.mid(7).toInt();
    }
    return last;
}

// A long test (about 20 s in the sanitizer build): a hundred stores killed at random moments,
// as few as still cut a good number of stores in their middle.
TEST(PageStoreKill, PageLoadsWithTheOldOrTheNewContent)
{
    constexpr int kKills = 100;
    qztest::TempDir dir;
    FileSystem fileSystem;
    const entry::Files files(dir.path(), entry::Id(QUuid::createUuid()));
    const QString pageId = pagetest::newId();
    {
        // A page of some size, so that a store takes long enough to be cut in the middle.
        pagetest::HeldPage held(files, pageId);
        pagetest::appendStrokes(held.page.scene(), 300, 40);
        ASSERT_EQ(PageIO::storePage(nullptr, {&held.page, {files, pageId}, false}),
                  PageIO::StorePageResult::AllStored);
    }
    const unsigned seed = std::random_device {}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pause(0, 40000);
    int stored = pagetest::loadedStrokeCount(files, pageId);
    ASSERT_EQ(stored, 300);
    int grew = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        auto child
            = qztest::startChildTest("PageStoreChild.DISABLED_EditAndStoreForever", dir.path(),
                                     {{"QZ_PAGE_CHILD_ROOT", files.rootPath()},
                                      {"QZ_PAGE_CHILD_DOCUMENT", files.id().toString()},
                                      {"QZ_PAGE_CHILD_PAGE", pageId}});
        ASSERT_TRUE(qztest::waitForLine(*child, kStoringMarker));
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        child->kill();
        ASSERT_TRUE(child->waitForFinished(-1));
        ASSERT_EQ(child->exitStatus(), QProcess::CrashExit) << "the writer stopped by itself";
        const int reported = lastReported(child->readAllStandardOutput(), stored);
        const int loaded = pagetest::loadedStrokeCount(files, pageId);
        // The store that was cut may or may not have reached its rename.
        ASSERT_TRUE(loaded == reported || loaded == reported + 1)
            << "kill " << kill << ": loaded " << loaded << ", last stored " << reported;
        grew += loaded > stored ? 1 : 0;
        stored = loaded;
    }
    EXPECT_GT(grew, 0);
}

} // namespace
