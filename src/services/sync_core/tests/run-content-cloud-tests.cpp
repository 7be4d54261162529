// A sync of several batches against the local cloud asks for each schema and each blob once:
// what an earlier batch of the same sync read or fetched serves the later ones, and a blob
// that many documents share crosses the network once each way.

#include "sync-cloud-test.h"

#include <QMap>

#include <gtest/gtest.h>

namespace cloudsynctest {

namespace {

class RunContentCloudTest : public SyncCloudTest
{
protected:
    void SetUp() override
    {
        // The service then logs the path of every sync request it answers.
        qputenv("QT_LOGGING_RULES", "qz.localcloud.sync.debug=true");
        SyncCloudTest::SetUp();
        qunsetenv("QT_LOGGING_RULES");
    }

    // How often each path was asked for since the last call; the root, which every batch
    // reads to learn whether anything changed, and the batches' reports left out.
    QMap<QByteArray, int> requestsSince()
    {
        QMap<QByteArray, int> counts;
        int line = 0;
        for (const QByteArray &text : cloud.log().split('\n')) {
            const qsizetype arrow = text.lastIndexOf(" -> ");
            if (!text.contains("qz.localcloud.sync") || arrow < 0 || ++line <= m_seen)
                continue;
            const qsizetype start = text.lastIndexOf(' ', arrow - 1) + 1;
            const QByteArray path = text.mid(start, arrow - start);
            if (path != "/sync/v4/root" && path != "/sync/reports/v1")
                ++counts[path];
        }
        m_seen = line;
        return counts;
    }

    static std::string repeated(const QMap<QByteArray, int> &counts)
    {
        std::string text;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > 1)
                text += fmt::format("{} x{}\n", it.key().toStdString(), it.value());
        }
        return text;
    }

private:
    int m_seen = 0;
};

TEST_F(RunContentCloudTest, aLibraryWhoseDocumentsShareABlobMovesEachThingOnceAcrossBatches)
{
    // Every document has the same content file: one blob that nine documents hold.
    constexpr int Documents = 9;
    for (int n = 1; n <= Documents; ++n)
        writeDocument(first->library, n, 1);
    const auto written = libraryFiles(first->library.path());
    const QByteArray shared = "/sync/v3/files/"
        + QByteArray::fromStdString(hashData(QByteArray(R"({"fileType":"notebook"})")).toString());
    requestsSince();

    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    const QMap<QByteArray, int> uploads = requestsSince();
    EXPECT_EQ(uploads.value(shared), 1);
    EXPECT_EQ(repeated(uploads), "");

    Device &other = addSecondDevice();
    // Batches of two documents: five of them, each reading the root anew.
    Settings settings = other.engine->settings();
    settings.maxLockCountValue = 2;
    other.engine->setSettings(settings);
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);
    EXPECT_GE(other.count(sync1_5::State::RequestServerRootHash), 5);
    EXPECT_EQ(libraryFiles(other.library.path()), written);
    const QMap<QByteArray, int> downloads = requestsSince();
    EXPECT_EQ(downloads.value(shared), 1);
    EXPECT_EQ(repeated(downloads), "");
    // Nothing left out either: the root's schema, nine documents' schemas, metadata and
    // pages, and the one shared content.
    EXPECT_EQ(downloads.size(), 1 + Documents * 3 + 1);

    // The next sync starts from nothing known: a document changed on the first device comes
    // down with the schemas that name it.
    first->library.writeFile(QStringLiteral("5e0a9c1d-2b3f-4c5d-8e6f-000000000001.content"),
                             R"({"fileType":"notebook","changed":true})");
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    requestsSince();
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);
    EXPECT_EQ(libraryFiles(other.library.path()), libraryFiles(first->library.path()));
    EXPECT_EQ(requestsSince().size(), 3);
}

} // namespace

} // namespace cloudsynctest
