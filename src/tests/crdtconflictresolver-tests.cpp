/*
 * Checks what resolvePageFiles() returns for pairs of local and remote page copies, and what it
 * logs about them. Each table row names the state of both copies; the test writes them into a
 * fresh directory, calls the resolver and compares its choice and the start of its last log
 * message.
 */
#include "crdtconflictresolver.h"

#include "filesystem/file-system.h"
#include "scene/scene.h"
#include "scene/scenefile.h"
#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using crdtconflictresolver::Choice;

// Pads the text with spaces to 43 bytes. With a one-digit version the text takes 33, so ten spaces
// follow.
QByteArray pageHeader(int version)
{
    return QByteArray("Corvantine .lines file, version=" + QByteArray::number(version))
        .leftJustified(43, ' ');
}

// A version-6 page file of an empty scene.
void writeV6Page(const QString &path, const Scene &scene)
{
    // ASSERT macros need a void function and leave only this helper; the calling test carries on
    // with the failure recorded.
    auto device = std::make_shared<QFile>(path);
    ASSERT_TRUE(device->open(QIODevice::WriteOnly));
    // Written before the scene and through the same device, so that the scene data comes after the
    // header.
    device->write(pageHeader(6));
    ASSERT_TRUE(SceneFile::writeV6({device, path}, &scene));
}

// V6 is a complete page, V5 a matching header followed by filler bytes, and Garbage has no page
// header at all.
enum class PageCopy { Missing, V6, V5, Garbage };

void writeCopy(PageCopy copy, const QString &path, const Scene &scene)
{
    switch (copy) {
    case PageCopy::Missing:
        // Writing nothing is enough, since each row has its own new directory.
        break;
    case PageCopy::V6:
        writeV6Page(path, scene);
        break;
    case PageCopy::V5:
        qztest::writeFile(path, pageHeader(5) + QByteArray(16, '\0'));
        break;
    case PageCopy::Garbage:
        qztest::writeFile(path, "not a page file");
        break;
    }
}

struct ResolverRow
{
    std::string name;
    PageCopy local;
    PageCopy remote;
    Choice expected;
    // Only the beginning is compared, because the rest may hold error text that varies. Without a
    // value the log is not checked at all, so such a row does not prove silence.
    std::optional<QString> warningStart;
};

TEST(PageConflictResolver, DecidesByTheMigrationRecordsOfBothCopies)
{
    const std::vector<ResolverRow> rows = {
        // Equal migration records: no copy supersedes the other, the worker merges them.
        {"two equal version-6 copies", PageCopy::V6, PageCopy::V6, Choice::None, std::nullopt},
        // The cloud's older-format copy must not replace the local page, nor the reverse.
        {"version-6 here, version 5 in the cloud", PageCopy::V6, PageCopy::V5, Choice::None,
         QStringLiteral("File versions value(6) and value(5), keeping both copies")},
        {"version 5 here, version 6 in the cloud", PageCopy::V5, PageCopy::V6, Choice::None,
         QStringLiteral("File versions value(5) and value(6), keeping both copies")},
        {"unreadable header", PageCopy::V6, PageCopy::Garbage, Choice::Theirs,
         QStringLiteral("File versions value(6) and error(")},
        {"missing cloud copy", PageCopy::V6, PageCopy::Missing, Choice::Theirs,
         QStringLiteral("unable to open file: ")},
    };
    FileSystem fileSystem;
    for (const ResolverRow &row : rows) {
        SCOPED_TRACE(row.name);
        qztest::TempDir dir;
        const QString localPath = dir.filePath(QStringLiteral("page.qz"));
        const QString remotePath = localPath + QStringLiteral(".remote");
        Scene scene;
        writeCopy(row.local, localPath, scene);
        writeCopy(row.remote, remotePath, scene);

        // Opened after both copies are written, so that only messages from the resolver's call are
        // captured.
        qztest::CategoryLogCapture log("qz.sync.conflict");
        // Choice::Theirs is passed in each row. The rows with an unreadable or missing cloud copy
        // expect it back, while those with two readable versions expect None, which shows that the
        // argument did not decide them.
        EXPECT_EQ(crdtconflictresolver::resolvePageFiles(localPath, remotePath, Choice::Theirs),
                  row.expected);
        if (row.warningStart) {
            // Stops the test here, as back() on an empty list is undefined.
            ASSERT_FALSE(log.records().empty());
            EXPECT_TRUE(log.records().back().message.startsWith(*row.warningStart))
                << log.records().back().message.toStdString();
        }
    }
}

} // namespace
