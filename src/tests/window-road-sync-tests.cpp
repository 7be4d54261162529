// Two devices of one account on one machine, as a person sets them up: one local cloud
// started by itself, and the program started through tools/run in two homes that share it,
// each paired with a code of its own. What one program does reaches the other through the
// cloud and the push that follows every sync; only the windows' mouse and keyboard are
// used. The window at the road's end is a committed picture (checked by eye;
// QZ_UPDATE_REFERENCES=1 rewrites it).

#include "localcloud/testing/server.h"

#include "testsupport/fixtures.h"

#include <QTest>

#include <gtest/gtest.h>

#include <optional>

// Last: it brings Xlib's macros.
#include "road-steps.h"

namespace {

using namespace windowtest;

class RoadSync : public ::testing::Test
{
protected:
    // The cloud that both homes use, with its data in a folder of its own.
    bool startCloud()
    {
        localcloud::testing::ServerOptions options;
        options.dataFolder = cloudHome.path() + QStringLiteral("/localcloud");
        if (!cloud.start(options)) {
            ADD_FAILURE() << cloud.errorString().toStdString();
            return false;
        }
        shared = SharedCloud {cloud.port(), cloud.dataFolder()};
        return true;
    }

    qztest::TempDir cloudHome;
    qztest::TempDir firstHome;
    qztest::TempDir secondHome;
    localcloud::testing::Server cloud;
    std::optional<SharedCloud> shared;
    // The page reader reads through it.
    FileSystem fileSystem;
    XInput x;
};

// The second program is up and idle before the first one makes anything: it learns of the
// notebook only from the push that the first one's sync makes the cloud send.
TEST_F(RoadSync, ANotebookDrawnInOneProgramAppearsWithItsStrokeInTheOther)
{
    ASSERT_TRUE(x.isReady()) << "no X test extension";
    ASSERT_TRUE(startCloud());
    RoadSession second(x, secondHome.path(), shared);
    // Its log tells the minimal sync that the push asks for from any other.
    second.setEnvironment(QStringLiteral("QT_LOGGING_RULES"),
                          QStringLiteral("qz.network.document.sync.debug=true"));
    ASSERT_TRUE(second.start());
    ASSERT_TRUE(second.pair());

    const QString name = QStringLiteral("Shared notes");
    QString id;
    {
        RoadSession first(x, firstHome.path(), shared);
        ASSERT_TRUE(first.start());
        ASSERT_TRUE(first.pair());
        id = first.createNotebook(name);
        ASSERT_FALSE(id.isEmpty());
        ASSERT_TRUE(first.open(kFirstCell, name));
        ASSERT_TRUE(first.drawStroke()) << first.output();
        ASSERT_TRUE(first.closeDocument()) << first.output();
        // Whatever the first program uploads, the second one downloads after the push.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return documentStrokesOnDisk(second.root(), id) == 1; }, 60000))
            << "strokes in the second library: " << documentStrokesOnDisk(second.root(), id)
            << "\n--- first:\n"
            << first.output() << "\n--- second:\n"
            << second.output();
        EXPECT_EQ(first.quit(), 0) << first.output();
    }
    EXPECT_EQ(metadataOnDisk(second.root(), id).value("visibleName").toString(), name);
    EXPECT_TRUE(second.output().find("entry sync requested, id=; fullSync=false")
                != std::string::npos);
    const auto library = second.compareWhenSettled(QStringLiteral("road-sync-arrived.png"), 20000);
    EXPECT_LT(library.share, 0.01) << library.describe();
    ASSERT_TRUE(second.open(kFirstCell, name)) << second.output();
    EXPECT_TRUE(second.showsStroke());
    ASSERT_TRUE(second.closeDocument());
    EXPECT_EQ(second.quit(), 0) << second.output();
}

} // namespace
