/*
 * Checks how the library controller creates notebooks, finds or makes the jotleafs notebook and
 * clones documents, both where it succeeds and where it has to refuse. Entries a test needs
 * beforehand are written through the fixture before start(); the controller and the library are
 * used only after that. A refusal shows as an empty id or as a result without a value, and is then
 * matched against the errorMessage signal, the error text or the captured log. Several tests also
 * expect lock levels of 0 at the end, because a lock left behind would block later work on the
 * entry.
 */
#include "librarycontroller-test-support.h"

#include "entry/qmldocumentwrapper.h"

#include "testsupport/category-log.h"
#include "testsupport/qstring-print.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QUuid>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

using namespace pefm::libs::library;
using librarytest::LibraryControllerTest;

namespace {

TEST_F(LibraryControllerTest, ANewNotebookHasOnePageAndLandsInTheFolder)
{
    const entry::Id folder = writeFolder();
    start();
    // Taken just before the call, so a passing check on lastOpened means the creation itself set
    // it. The comparison is "not less than" because both readings can fall in the same
    // millisecond.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const entry::Id id = controller->createDocument(folder, QStringLiteral("Ideas"));
    ASSERT_FALSE(id.isEmpty());
    const auto document = documentOf(id);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->visibleName(), QStringLiteral("Ideas"));
    EXPECT_EQ(document->fileType(), Document::FileType::Notebook);
    EXPECT_EQ(document->pageIds().size(), 1);
    EXPECT_EQ(document->parentId(), folder);
    // Parent and child are linked from two sides: parentId is what the document records,
    // contains() is what the folder lists. Both are checked because one can be right while the
    // other is stale.
    EXPECT_TRUE(folderOf(folder)->contains(document));
    EXPECT_GE(document->lastOpened(), before);
    EXPECT_EQ(document->lockLevel(), 0);
    // Stored when its lock was given back.
    EXPECT_TRUE(exists(id.toString() + QStringLiteral(".metadata")));
}

// One row of the creation table: the arguments and the reported disk space first, then the
// expected outcome. Where created is false the test stops after the error message, so the two
// keeps flags are not read.
struct CreateCase
{
    const char *name;
    // The folder asked for: "folder", "document" or "none".
    const char *where;
    // A default-constructed string means that no id is asked for; the notebook must then get a
    // generated one.
    QString uuid;
    QString pageUuid;
    // Empty when the free space cannot be told, which the table expects to be refused just like
    // too little space.
    std::optional<qint64> space;
    bool created;
    // False demands a different id, it does not merely allow one: the test compares for equality
    // and matches the outcome against this flag.
    bool keepsUuid;
    bool keepsPageUuid;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of CreateCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const CreateCase &row, std::ostream *out)
{
    *out << row.name << " (in " << row.where << ", uuid '" << row.uuid.toStdString() << "', page '"
         << row.pageUuid.toStdString() << "', space "
         << (row.space ? std::to_string(*row.space) : std::string("unknown")) << ")";
}

const QString GivenUuid = QStringLiteral("3f2c1a7e-1b0d-4c55-9a31-5d7b8e6f0a12");
const QString GivenPage = QStringLiteral("9e8d7c6b-5a49-4837-a261-0f1e2d3c4b5a");
// Well formed as text, but QUuid counts it as null, so it must be replaced just like a string that
// is no UUID at all.
const QString NilUuid = QStringLiteral("00000000-0000-0000-0000-000000000000");
// 512 MiB. The limit itself is not enough: the rows expect a refusal at exactly this value and
// success at one byte more.
constexpr qint64 Required = 536870912;

class CreateDocumentTest : public LibraryControllerTest,
                           public ::testing::WithParamInterface<CreateCase>
{ };

TEST_P(CreateDocumentTest, TakesTheIdsAndSpaceItIsGiven)
{
    const CreateCase &row = GetParam();
    // Both entries exist for every row, whichever of them the row picks, so the rows differ only
    // in the arguments and the space.
    const entry::Id folder = writeFolder();
    const entry::Id otherDocument = writeDocument(QStringLiteral("Other"));
    start();
    // The free space comes from the row and not from the disk the tests run on, so it has to be
    // set before the notebook is asked for.
    fileSystem.reportedSpace = row.space;
    const QString where = QString::fromLatin1(row.where);
    // The document is a real entry of the wrong kind, the last id belongs to no entry. Neither is
    // an error: the notebook is made all the same and goes to the root.
    const entry::Id parent = where == "folder" ? folder
        : where == "document"                  ? otherDocument
                                               : entry::Id(QStringLiteral("no-such-entry"));
    // A spy records only what is emitted after it was connected, so it has to exist before the
    // call.
    QSignalSpy told(library.get(), &Library::errorMessage);
    const entry::Id id = controller->createDocument(parent, QStringLiteral("New"),
                                                    entry::Id(row.uuid), row.pageUuid);
    ASSERT_EQ(!id.isEmpty(), row.created);
    // A refusal for want of space is told to the person who asked.
    ASSERT_EQ(told.size(), row.created ? 0 : 1);
    if (!row.created) {
        EXPECT_EQ(told.first().first().toString(),
                  QStringLiteral("Not enough free disk space to create a notebook"));
        return;
    }
    // For the row "notAUuid" the id asked for is "my-notes"; the new id differs, the comparison
    // gives false, and false is what the row expects.
    EXPECT_EQ(id.toString() == row.uuid, row.keepsUuid);
    // QUuid::fromString gives a null UUID both for text it cannot parse and for the nil UUID, so
    // this one check rules out both.
    EXPECT_TRUE(QUuid::fromString(id.toString()).isNull() == false);
    const auto document = documentOf(id);
    ASSERT_NE(document, nullptr);
    // value(0) gives an empty string when there are no pages. In a row without a page id that
    // equals row.pageUuid while keepsPageUuid is false, so a notebook without pages fails here.
    EXPECT_EQ(document->pageIds().value(0) == row.pageUuid, row.keepsPageUuid);
    // An empty parent id stands for the root.
    EXPECT_EQ(document->parentId(), where == "folder" ? folder : entry::Id());
}

// Rows that are not about space report 2 to the power of 40 bytes, far above the limit, so space
// cannot decide them. The shift needs the qint64 cast, since a 32-bit int cannot be shifted that
// far. The row names become part of the test names and must therefore be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, CreateDocumentTest,
    ::testing::Values(
        CreateCase {"inAFolder", "folder", {}, {}, qint64(1) << 40, true, false, false},
        CreateCase {
            "documentAsFolderGivesRoot", "document", {}, {}, qint64(1) << 40, true, false, false},
        CreateCase {"unknownFolderGivesRoot", "none", {}, {}, qint64(1) << 40, true, false, false},
        CreateCase {"givenIds", "folder", GivenUuid, GivenPage, qint64(1) << 40, true, true, true},
        CreateCase {"notAUuid", "folder", "my-notes", "page-1", qint64(1) << 40, true, false,
                    false},
        CreateCase {"nilUuids", "folder", NilUuid, NilUuid, qint64(1) << 40, true, false, false},
        CreateCase {"exactlyTheRequiredSpace", "folder", {}, {}, Required, false, false, false},
        CreateCase {"oneByteMore", "folder", {}, {}, Required + 1, true, false, false},
        CreateCase {"spaceUnknown", "folder", {}, {}, std::nullopt, false, false, false}),
    [](const auto &info) { return info.param.name; });

TEST_F(LibraryControllerTest, CreatingRefusesAnIdInUseAndAFolderLockedElsewhere)
{
    const entry::Id existing = writeDocument();
    const entry::Id folder = writeFolder();
    start();
    qztest::CategoryLogCapture log("qz.library.controller");
    // The parent is the root and the name is new, which leaves the id already in use as the reason
    // to refuse.
    EXPECT_TRUE(controller->createDocument({}, QStringLiteral("Copy"), existing).isEmpty());
    EXPECT_TRUE(
        librarytest::loggedLine(log,
                                QStringLiteral("refusing to create document with id %1 that "
                                               "already exists")
                                    .arg(existing.toString())));

    // Held in a named variable so that it lives on through the call and the checks below.
    const auto holder = holdElsewhere(folder);
    // Counted before the attempt, so a notebook added to the folder before the lock was found
    // missing would show.
    const int before = folderOf(folder)->count();
    EXPECT_TRUE(controller->createDocument(folder, QStringLiteral("Locked")).isEmpty());
    EXPECT_TRUE(librarytest::loggedLine(log, QStringLiteral("parent collection not locked.")));
    EXPECT_EQ(folderOf(folder)->count(), before);
    EXPECT_EQ(folderOf(folder)->lockLevel(), 0);
}

// A library on a volume that takes no writes makes neither notebooks nor folders that only
// memory would hold, and says why and what to do.
TEST_F(LibraryControllerTest, AReadOnlyLibraryMakesNothingAndSaysWhatToDo)
{
    start();
    // Switched only after start(), so the library is loaded as usual and just the later attempts
    // meet a volume that takes no writes.
    fileSystem.readOnly = true;
    const auto before = library->documents().size();
    QSignalSpy told(library.get(), &Library::errorMessage);
    qztest::CategoryLogCapture log("qz.library.controller");
    EXPECT_TRUE(controller->createDocument({}, QStringLiteral("New")).isEmpty());
    // Folders are made through the library itself, notebooks through the controller. Both refusals
    // have to arrive on the same errorMessage signal, in the order of the calls.
    EXPECT_TRUE(library->createCollection({}, QStringLiteral("Folder")).isEmpty());
    EXPECT_EQ(library->documents().size(), before);
    EXPECT_TRUE(library->rootCollection()->children().isEmpty());
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told.at(0).first().toString(),
              QStringLiteral("The library folder cannot be written, so the notebook was not "
                             "made. Make it writable again."));
    EXPECT_EQ(told.at(1).first().toString(),
              QStringLiteral("The library folder cannot be written, so the folder was not made. "
                             "Make it writable again."));
    EXPECT_TRUE(librarytest::loggedLine(
        log,
        QStringLiteral("The library folder cannot be written, refusing to create new "
                       "document")));

    // The same call succeeds without a restart, so the refusal must not be remembered once the
    // volume takes writes again.
    fileSystem.readOnly = false;
    EXPECT_FALSE(controller->createDocument({}, QStringLiteral("New")).isEmpty());
}

TEST_F(LibraryControllerTest, JotleafsIsFoundOrMadeOnce)
{
    start();
    // jotleafs() hands out a raw pointer that the caller owns, hence the unique_ptr here and in
    // the next test.
    std::unique_ptr<QmlDocumentWrapper> first(controller->jotleafs());
    std::unique_ptr<QmlDocumentWrapper> second(controller->jotleafs());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Each call gives a new wrapper, yet both wrap the same document: the second call finds what
    // the first one made.
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->document(), second->document());
    EXPECT_TRUE(first->document()->isJotleaf());
    EXPECT_TRUE(first->document()->parentId().isEmpty());
}

TEST_F(LibraryControllerTest, JotleafsTakesTheSmallestIdAndSkipsTheTrash)
{
    const QString name = Document::jotleafName();
    // The larger id is written first. "0f..." sorts before "a1...", so taking simply the first one
    // written would fail the check below.
    writeEntry(QStringLiteral("DocumentType"), name, {},
               entry::Id("a1000000-0000-4000-8000-000000000000"));
    writeEntry(QStringLiteral("DocumentType"), name, {},
               entry::Id("0f000000-0000-4000-8000-000000000000"));
    start();
    std::unique_ptr<QmlDocumentWrapper> found(controller->jotleafs());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->document()->id(), entry::Id("0f000000-0000-4000-8000-000000000000"));

    // Both have to go to the trash: with one of them left outside, that one could still be found
    // and no new notebook would be needed.
    ASSERT_TRUE(
        controller->moveEntriesToTrash({entry::Id("0f000000-0000-4000-8000-000000000000"),
                                        entry::Id("a1000000-0000-4000-8000-000000000000")}));
    std::unique_ptr<QmlDocumentWrapper> made(controller->jotleafs());
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->document()->isTrashed());
    EXPECT_TRUE(made->document()->parentId().isEmpty());
    EXPECT_NE(made->document()->id(), entry::Id("0f000000-0000-4000-8000-000000000000"));
}

// Follows two clones of one source into the same folder. The source, the copy and the destination
// must all be unlocked afterwards, since cloning takes locks of its own.
TEST_F(LibraryControllerTest, ACloneIsNamedAsACopyAndFiledInTheDestination)
{
    const entry::Id source = writeDocument(QStringLiteral("Plan"));
    const entry::Id folder = writeFolder();
    start();
    const auto first = controller->cloneEntry(source, folder);
    ASSERT_TRUE(first.has_value()) << first.unwrap_error_as();
    const auto copy = documentOf(first.unwrap_as());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->id(), source);
    EXPECT_EQ(copy->visibleName(), QStringLiteral("Plan copy"));
    EXPECT_EQ(copy->parentId(), folder);
    EXPECT_TRUE(folderOf(folder)->contains(copy));
    EXPECT_EQ(copy->lockLevel(), 0);
    EXPECT_EQ(documentOf(source)->lockLevel(), 0);
    EXPECT_EQ(folderOf(folder)->lockLevel(), 0);

    // "Plan copy" is already used by the first clone, so the second gets a number, and counting
    // starts at 2.
    const auto second = controller->cloneEntry(source, folder);
    ASSERT_TRUE(second.has_value()) << second.unwrap_error_as();
    EXPECT_EQ(documentOf(second.unwrap_as())->visibleName(), QStringLiteral("Plan copy 2"));
}

// One refused clone: which entries to use, whether to ask for a clean copy, and the exact error
// expected.
struct CloneRefusalCase
{
    const char *name;
    // "notebook", "folder", "missing" for the source; "folder", "document" for the target.
    const char *source;
    const char *target;
    bool clean;
    // May hold %source and %target, which the test replaces with the real ids, as these are known
    // only once the entries are written.
    const char *error;
};

void PrintTo(const CloneRefusalCase &row, std::ostream *out)
{
    *out << row.name << " (source " << row.source << ", target " << row.target << ", clean "
         << row.clean << ")";
}

class CloneRefusalTest : public LibraryControllerTest,
                         public ::testing::WithParamInterface<CloneRefusalCase>
{ };

TEST_P(CloneRefusalTest, NamesWhatIsWrong)
{
    const CloneRefusalCase &row = GetParam();
    const entry::Id notebook = writeDocument(QStringLiteral("Plan"));
    const entry::Id folder = writeFolder();
    start();
    // "notebook" and "document" give the same entry, so in the row "documentAsTarget" the source
    // is also the target.
    const auto pick = [&](const QString &kind) {
        return kind == "notebook" || kind == "document" ? notebook
            : kind == "folder"                          ? folder
                                                        : entry::Id("missing");
    };
    const entry::Id sourceId = pick(QString::fromLatin1(row.source));
    const entry::Id targetId = pick(QString::fromLatin1(row.target));
    // Counted before the attempt, so a copy left behind by a refused clone would show.
    const int entries = int(library->documents().size());
    const auto result = controller->cloneEntry(sourceId, targetId, row.clean);
    ASSERT_FALSE(result.has_value());
    // For the row "missingSource" this turns "Invalid source document %source" into "Invalid
    // source document missing".
    const QString expected = QString::fromUtf8(row.error)
                                 .replace(QStringLiteral("%source"), sourceId.toString())
                                 .replace(QStringLiteral("%target"), targetId.toString());
    EXPECT_EQ(QString::fromStdString(result.unwrap_error_as()), expected);
    EXPECT_EQ(int(library->documents().size()), entries);
    EXPECT_EQ(documentOf(notebook)->lockLevel(), 0);
}

// In the first row both source and target are valid, so the clean flag alone causes the refusal.
// Each other row has one entry of the wrong kind or one that does not exist.
INSTANTIATE_TEST_SUITE_P(
    Rows, CloneRefusalTest,
    ::testing::Values(CloneRefusalCase {"cleanNotebook", "notebook", "folder", true,
                                        "Cannot clean \"%source\" of type FileType::Notebook"},
                      CloneRefusalCase {"folderAsSource", "folder", "folder", false,
                                        "Invalid source document %source"},
                      CloneRefusalCase {"missingSource", "missing", "folder", false,
                                        "Invalid source document %source"},
                      CloneRefusalCase {"documentAsTarget", "notebook", "document", false,
                                        "Invalid target collection %target"}),
    [](const auto &info) { return info.param.name; });

TEST_F(LibraryControllerTest, CloningRefusesASourceLockedElsewhere)
{
    const entry::Id source = writeDocument(QStringLiteral("Plan"));
    start();
    const auto holder = holdElsewhere(source);
    // The empty target is the root, which nobody else holds, so only the lock on the source can
    // fail. The root must not stay locked after that.
    const auto result = controller->cloneEntry(source, {});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.unwrap_error_as(), "Failed to acquire locks for cloning");
    EXPECT_EQ(library->rootCollection()->lockLevel(), 0);
}

} // namespace
