// The page-file check with the program's decoder: a page passes only when it reads, and the
// walk's own findings and texts stay as they were.

#include "worker/page/linesfile.h"
#include "worker/workerregistration.h"

#include "page-test-support.h"

#include "entryfile/qzfile.h"

#include "filesystem/file-system.h"
#include "filesystem/file.h"

#include "scene/pagefile/pagefile-header.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using pagetest::LibraryFixture;

QByteArray keptPage(const char *name)
{
    QFile file(QStringLiteral(QZ_PAGEFILE_TEST_DATA "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

QByteArray writtenPage(const QString &path, int version)
{
    Scene scene {scene::makeSceneHelpers};
    scene.setAuthor(pagetest::kAuthor, false, true);
    pagetest::appendStrokes(scene, 3);
    {
        const std::unique_ptr<File> file = FileSystem::instance().openFile(path);
        EXPECT_TRUE(file->open(File::Write));
        SceneFileVersion record;
        EXPECT_EQ(writeSceneFile(record, *file, scene, version), LinesWriteResult::Written);
    }
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

class PageFileCheck : public ::testing::Test
{
protected:
    // As the program starts: the worker's registration sets the decoder.
    PageFileCheck() { registerDocumentWorker(); }
    ~PageFileCheck() override { entry::file::setPageDecoder(nullptr); }

    pestd::expected<int, std::string> check(const QByteArray &bytes, qint64 *endsAt = nullptr)
    {
        const QString path = library.dir.writeFile(QStringLiteral("page.qz"), bytes);
        File file(path);
        EXPECT_TRUE(file.open(File::Read | File::Binary));
        auto result = entry::file::verifyPageFile(file);
        if (endsAt)
            *endsAt = file.pos();
        return result;
    }

    LibraryFixture library;
};

TEST_F(PageFileCheck, OnlyPagesThatReadPass)
{
    const QByteArray v6 = writtenPage(library.dir.filePath(QStringLiteral("v6.qz")), 6);
    const QByteArray v5 = writtenPage(library.dir.filePath(QStringLiteral("v5.qz")), 5);
    // A whole block, but its payload is no block the reader takes.
    QByteArray garbledBlock = v6;
    garbledBlock[scenefile::versionHeaderSize + 8] = char(0xff);
    const struct
    {
        const char *name;
        QByteArray bytes;
        int version;
        const char *error;
    } rows[] = {
        {"a written version-6 page", v6, 6, nullptr},
        {"a written version-5 page", v5, 5, nullptr},
        {"a damaged page the reader still takes", keptPage("deleted-text-with-a-second-value.qz"),
         6, nullptr},
        // The same page as an earlier writer stored it: every block is whole, and the
        // reader turns it down.
        {"that page as once stored", keptPage("deleted-text-with-a-second-value-as-once-stored.qz"),
         0, "The page in page.qz does not read"},
        {"a block the reader cannot take", garbledBlock, 0, "The page in page.qz does not read"},
        // The walk's findings come first, in its own words.
        {"a block cut short", v6.chopped(1), 0, nullptr},
        // Versions this reader does not take are no damage: a newer writer's page passes.
        {"version 7", scenefile::versionHeader(7) + "anything", 7, nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        qint64 endsAt = -1;
        const auto result = check(row.bytes, &endsAt);
        if (row.version == 0) {
            ASSERT_TRUE(result.has_error());
            if (row.error)
                EXPECT_EQ(result.unwrap_error_as(), row.error);
            else
                EXPECT_EQ(result.unwrap_error_as().rfind("Unable to seek from ", 0), 0u)
                    << result.unwrap_error_as();
            continue;
        }
        ASSERT_TRUE(result.has_value()) << result.unwrap_error_as();
        EXPECT_EQ(result.unwrap_as(), row.version);
        // Where the walk leaves it, whatever the decoder read.
        EXPECT_EQ(endsAt, row.version == 7 ? scenefile::versionHeaderSize : row.bytes.size());
    }
}

TEST_F(PageFileCheck, WithoutADecoderTheWalkAloneDecides)
{
    entry::file::setPageDecoder(nullptr);
    const auto result = check(keptPage("deleted-text-with-a-second-value-as-once-stored.qz"));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result.unwrap_as(), 6);
}

} // namespace
