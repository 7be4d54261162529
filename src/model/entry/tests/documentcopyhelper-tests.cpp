/*
 * Copies a document's files to a new id by way of a work area and checks what remains when the
 * copy is cut short. The fixture writes a small source document, and its helpers run the copy and
 * list what the library root shows of the destination. A marker file in the work area lets the
 * recovery tell an unfinished set of moves from a finished one. The outcome is meant to be all or
 * nothing: either the whole destination is there or none of it.
 */
#include "entry/documentcopyhelper.h"

#include "entry-test-support.h"

#include "entryfile/helper-functions.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using entrytest::LibraryTest;
using Operation = fstest::FailingFileSystem::Operation;

class DocumentCopyRecovery : public LibraryTest
{
protected:
    // The source takes four entries in the library root: the page data, the page folder, the
    // thumbnail folder and the PDF. Only the first page has a thumbnail, so the copy also meets a
    // page without one.
    void SetUp() override
    {
        source = entry::Id(entry::createUuidString());
        destination = entry::Id(entry::createUuidString());
        p1 = entry::createUuidString();
        p2 = entry::createUuidString();
        q1 = entry::createUuidString();
        q2 = entry::createUuidString();
        const QString s = source.toString();
        writeFile(s + QStringLiteral(".pagedata"), "pages");
        writeFile(s + (QLatin1Char('/') + p1 + QStringLiteral(".qz")), "page one");
        writeFile(s + (QLatin1Char('/') + p2 + QStringLiteral(".qz")), "page two");
        writeFile(s + QStringLiteral(".thumbnails/") + p1 + QStringLiteral(".png"), "png");
        writeFile(s + QStringLiteral(".pdf"), "%PDF");
        // Another document whose name does not start with the destination's id.
        writeFile(QStringLiteral("other.pagedata"), "other");
    }
    // Builds a new helper from the current ids on each call, so a test can redirect the next copy
    // by assigning another destination. Pages are renamed on the way, p1 to q1 and p2 to q2.
    bool copy()
    {
        DocumentCopyHelper helper(entry::Files(root(), source), entry::Files(root(), destination),
                                  {{p1, q1}, {p2, q2}}, {});
        return helper.isValid() && helper.copy();
    }
    // Names in the library root that belong to the destination.
    QStringList destinationEntries() const
    {
        // Matches on the id as a prefix, so the folder named by the bare id and the names that add
        // a suffix are all counted.
        return QDir(root()).entryList({destination.toString() + QLatin1Char('*')},
                                      QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }
    QString marker() const
    {
        return QStringLiteral(".workarea/") + destination.toString() + QStringLiteral(".copydoc");
    }

    entry::Id source;
    entry::Id destination;
    QString p1, p2, q1, q2;
};

TEST_F(DocumentCopyRecovery, ACleanCopyMovesEverythingAndLeavesNothingBehind)
{
    ASSERT_TRUE(copy());
    const QString d = destination.toString();
    EXPECT_EQ(readFile(d + (QLatin1Char('/') + q1 + QStringLiteral(".qz"))), "page one");
    EXPECT_EQ(readFile(d + (QLatin1Char('/') + q2 + QStringLiteral(".qz"))), "page two");
    EXPECT_EQ(readFile(d + QStringLiteral(".thumbnails/") + q1 + QStringLiteral(".png")), "png");
    EXPECT_EQ(readFile(d + QStringLiteral(".pagedata")), "pages");
    EXPECT_EQ(readFile(d + QStringLiteral(".pdf")), "%PDF");
    EXPECT_FALSE(exists(marker()));
    EXPECT_FALSE(exists(QStringLiteral(".workarea/") + d));
    // The source must keep its page under the old name, since this is a copy and only the
    // work-area files are moved.
    EXPECT_EQ(readFile(source.toString() + (QLatin1Char('/') + p1 + QStringLiteral(".qz"))),
              "page one");
}

TEST_F(DocumentCopyRecovery, ACopyToItselfIsInvalid)
{
    DocumentCopyHelper helper(entry::Files(root(), source), entry::Files(root(), source), {}, {});
    EXPECT_FALSE(helper.isValid());
    // Even when called without asking isValid first, the copy must refuse and not so much as
    // create the work area.
    EXPECT_FALSE(helper.copy());
    EXPECT_FALSE(exists(QStringLiteral(".workarea")));
}

// Each row stops the copy at one step, as a crash there would, then runs the recovery of the
// next start-up. What is left of the destination in the library root afterwards is all that
// a user could see of the copy.
TEST_F(DocumentCopyRecovery, AnInterruptionAtEachStep)
{
    struct Row
    {
        const char *name;
        Operation operation;
        QString pathSuffix;
        bool copyResult;
        // Destination entries in the library root after the recovery.
        int entriesLeft;
    };
    // The last move is the dividing line. A failure up to then reports false and leaves 0 entries,
    // while a failure in the tidying afterwards reports true and keeps all 4.
    const std::vector<Row> rows = {
        {"while copying into the work area", Operation::FileOrDirectoryCopy, ".pdf", false, 0},
        {"before the marker", Operation::WriteFile, ".copydoc", false, 0},
        {"half-way through the moves", Operation::Rename, ".thumbnails", false, 0},
        {"after the last move, before the marker goes", Operation::Remove, ".copydoc", true, 4},
        {"before the work-area folder goes", Operation::Remove, "", true, 4},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh id for each row keeps the entries of earlier successful rows out of this row's
        // count.
        destination = entry::Id(entry::createUuidString());
        // The folder's path contains the id just drawn, so it cannot stand in the table; an empty
        // suffix asks for it to be built here.
        fileSystem.fail(row.operation,
                        row.pathSuffix.isEmpty()
                            ? QStringLiteral(".workarea/") + destination.toString() + '/'
                            : row.pathSuffix);
        EXPECT_EQ(copy(), row.copyResult);
        // The recovery may need the same operation that was made to fail, so it has to work again
        // first, as it would after a restart.
        fileSystem.heal(row.operation);
        DocumentCopyHelper::cleanUpAfterInterruptedRename(root());
        EXPECT_EQ(destinationEntries().size(), row.entriesLeft)
            << destinationEntries().join(", ").toStdString();
        EXPECT_TRUE(exists(QStringLiteral("other.pagedata")));
        EXPECT_EQ(readFile(source.toString() + (QLatin1Char('/') + p2 + QStringLiteral(".qz"))),
                  "page two");
        // Clears what this row left in the work area, so the next row's recovery has only its own
        // remains to deal with.
        QDir(path(QStringLiteral(".workarea"))).removeRecursively();
    }
}

TEST_F(DocumentCopyRecovery, MarkersWithoutFilesLeftAreFinishedCopies)
{
    // A folder without files in it counts as nothing left to move, so together with the marker it
    // means that the destination is complete and must stay.
    makeDir(QStringLiteral(".workarea/") + destination.toString() + QStringLiteral("/empty"));
    writeFile(marker(), {});
    writeFile(destination.toString() + QStringLiteral(".pagedata"), "moved");
    // A hidden name is no marker.
    writeFile(QStringLiteral(".workarea/.copydoc"), {});
    DocumentCopyHelper::cleanUpAfterInterruptedRename(root());
    EXPECT_EQ(readFile(destination.toString() + QStringLiteral(".pagedata")), "moved");
}

} // namespace
