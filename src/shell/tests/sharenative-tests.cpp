/*
 * Drives ShareNative from share() to the desktop, with fake document workers and a bus of the
 * test's own in place of the real ones. The fixture answers and records the export requests and
 * puts a file manager on the bus that ShareNative is given. The tests announce a number of
 * documents with setDocsToShare(), share that many, and wait for the shared or shareFailed signal.
 * They then check the signal arguments, the recorded export settings, the files on disk and the
 * calls the file manager got.
 */
#include "sharenative.h"

#include "export-responder.h"
#include "private-bus.h"

#include "document-test-support.h"

#include "entry/collection.h"
#include "entry/qmlentrywrapper.h"

#include "testsupport/category-log.h"
#include "testsupport/qstring-print.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

using entrytest::FakeDocumentWorker;
using entrytest::FakeWorkerFactory;

// Stands in for the desktop's file manager.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // One entry for each ShowItems call, so the size counts calls and not files.
    QList<QStringList> shown;

public Q_SLOTS:
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId)
        shown.append(uris);
    }
};

namespace {

// Documents named "Broken" export no file, as a worker that aborts the export.
class ShareNativeTest : public entrytest::DocumentTest
{
protected:
    void SetUp() override
    {
        // The predicate picks the documents whose export is to fail; the settings asked for land
        // in exports, where exportOf() searches them.
        shelltest::answerExports(
            workers,
            [](const FakeDocumentWorker &worker) {
                return worker.setup.visibleName == QLatin1String("Broken");
            },
            &exports);
        ASSERT_TRUE(bus.isRunning());
        // The file manager and the sharer get a connection each, so a call between them crosses
        // the bus. The object is registered before the service name, so that nobody who sees the
        // name finds nothing behind it.
        QDBusConnection service = bus.connect(QStringLiteral("file-manager"));
        ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"),
                                           &fileManager, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
        sharer.setBus(bus.connect(QStringLiteral("sharer")));
    }

    std::unique_ptr<QmlEntryWrapper> documentNamed(const QString &name)
    {
        auto document = makeDocument();
        document->setVisibleName(name);
        document->setCurrentFormatVersion();
        return std::make_unique<QmlEntryWrapper>(document);
    }
    static QStringList fileNames(const QStringList &paths)
    {
        QStringList names;
        for (const QString &path : paths)
            names.append(QFileInfo(path).fileName());
        return names;
    }

    // The export asked for the file of that name.
    DocumentWorkerExportSettings exportOf(const QString &fileName) const
    {
        for (const DocumentWorkerExportSettings &request : exports) {
            if (QFileInfo(request.path).fileName() == fileName)
                return request;
        }
        // The missing export is reported, but default settings are handed back, so the calling
        // test runs on and later comparisons may fail as well.
        ADD_FAILURE() << "no export of " << fileName.toStdString();
        return {};
    }

    FakeWorkerFactory workers;
    std::vector<DocumentWorkerExportSettings> exports;
    shelltest::PrivateBus bus;
    FakeFileManager fileManager;
    // Declared last and so destroyed first, while the bus, the file manager and the workers still
    // exist.
    ShareNative sharer;
};

TEST_F(ShareNativeTest, SharesEveryFileOnceAllHaveArrived)
{
    // Slash, colon and dot must not reach the file name: a/b:c.d is expected as a_b_c_d.pdf.
    const auto notes = documentNamed(QStringLiteral("a/b:c.d"));
    const auto plan = documentNamed(QStringLiteral("Plan"));
    const auto otherPlan = documentNamed(QStringLiteral("Plan"));
    QSignalSpy shared(&sharer, &ShareNative::shared);
    QSignalSpy countChanged(&sharer, &ShareNative::docsToShareChanged);
    sharer.setDocsToShare(3);
    // The same count again is no change: two calls, one docsToShareChanged.
    sharer.setDocsToShare(3);
    EXPECT_EQ(countChanged.size(), 1);
    sharer.share(notes.get());
    sharer.share(plan.get(), {1, 0});
    sharer.share(otherPlan.get(), {}, QStringLiteral("secret"), false);

    // wait() counts only signals that arrive while it runs, so shared has to come from the event
    // loop and not from inside share().
    ASSERT_TRUE(shared.wait(5000));
    const QStringList paths = shared.at(0).at(0).toStringList();
    QStringList names = fileNames(paths);
    // The order of arrival is not tested. A space sorts before a dot, which puts "Plan (1).pdf"
    // ahead of "Plan.pdf".
    names.sort();
    // Two documents of one name do not overwrite each other's file.
    EXPECT_EQ(names, QStringList({"Plan (1).pdf", "Plan.pdf", "a_b_c_d.pdf"}));
    const QString folder = sharer.folder();
    for (const QString &path : paths) {
        EXPECT_EQ(QFileInfo(path).absolutePath(), folder);
        EXPECT_EQ(qztest::readFile(path), "%PDF-1.7");
    }
    // A folder of its own, not the shared temporary folder.
    EXPECT_NE(QDir(folder), QDir(QDir::tempPath()));
    EXPECT_EQ(sharer.docsToShare(), 0);

    // The first Plan shared keeps the plain name, so the file name tells the two requests apart.
    // Its pages {1, 0} must arrive in the order given, while the empty list of the second counts
    // as no selection.
    const DocumentWorkerExportSettings planExport = exportOf(QStringLiteral("Plan.pdf"));
    EXPECT_EQ(planExport.pages, QList<int>({1, 0}));
    EXPECT_TRUE(planExport.hasPageSelection);
    const DocumentWorkerExportSettings otherExport = exportOf(QStringLiteral("Plan (1).pdf"));
    EXPECT_FALSE(otherExport.hasPageSelection);
    EXPECT_EQ(otherExport.password, QStringLiteral("secret"));
    EXPECT_FALSE(otherExport.keepPassword);
    EXPECT_EQ(exportOf(QStringLiteral("a_b_c_d.pdf")).type,
              DocumentWorkerExportSettings::Type::Pdf);

    // The file manager is asked to show them.
    ASSERT_TRUE(entrytest::waitUntil([&] { return fileManager.shown.size() == 1; }));
    QStringList uris = fileManager.shown.at(0);
    EXPECT_EQ(uris.size(), 3);
    EXPECT_TRUE(uris.at(0).startsWith(QStringLiteral("file:///")));

    // The next share clears the files of this one away.
    sharer.setDocsToShare(1);
    sharer.share(plan.get());
    // Checked as soon as share() returns, without waiting: the old folder must be gone by then,
    // and only the path kept above still names it.
    EXPECT_FALSE(QFileInfo::exists(folder));
    ASSERT_TRUE(shared.wait(5000));
    EXPECT_TRUE(QFileInfo::exists(sharer.folder()));

    // And the files of the last share go with the object.
    auto another = std::make_unique<ShareNative>();
    another->setBus(bus.connect(QStringLiteral("another-sharer")));
    QSignalSpy anotherShared(another.get(), &ShareNative::shared);
    another->setDocsToShare(1);
    another->share(notes.get());
    ASSERT_TRUE(anotherShared.wait(5000));
    const QString anotherFolder = another->folder();
    EXPECT_TRUE(QFileInfo::exists(anotherFolder));
    another.reset();
    EXPECT_FALSE(QFileInfo::exists(anotherFolder));
}

TEST_F(ShareNativeTest, AFailedDocumentIsReportedAndTheOthersAreShared)
{
    const auto broken = documentNamed(QStringLiteral("Broken"));
    const auto fine = documentNamed(QStringLiteral("Fine"));
    auto folderEntry = std::make_unique<QmlEntryWrapper>(
        std::make_shared<Collection>(entry::Id(entry::createUuidString()), root()));
    QSignalSpy shared(&sharer, &ShareNative::shared);
    QSignalSpy failed(&sharer, &ShareNative::shareFailed);
    qztest::CategoryLogCapture log("qz.peapp");
    // Four are announced and four shared: a null, an entry that is no document, a failing export
    // and a good one. The three failures use up their places in the count too, so it reaches 0 and
    // shared comes with the one file.
    sharer.setDocsToShare(4);
    sharer.share(nullptr);
    sharer.share(folderEntry.get());
    sharer.share(broken.get());
    sharer.share(fine.get());

    ASSERT_TRUE(shared.wait(5000));
    EXPECT_EQ(fileNames(shared.at(0).at(0).toStringList()), QStringList({"Fine.pdf"}));
    EXPECT_EQ(failed.size(), 3);
    EXPECT_EQ(failed.at(2).at(0).toString(), QStringLiteral("Unable to share \"Broken\""));
    EXPECT_EQ(sharer.docsToShare(), 0);
    const QStringList warnings = log.messages(QtWarningMsg);
    EXPECT_TRUE(warnings.contains(QStringLiteral("No Entry (null) passed to share")));
    EXPECT_TRUE(warnings.contains(QStringLiteral("Not a Document")));

    // Nothing is left over to count towards the next share.
    shared.clear();
    sharer.setDocsToShare(1);
    sharer.share(fine.get());
    ASSERT_TRUE(shared.wait(5000));
    // One path, not two: the Fine.pdf of the earlier share is not handed over again.
    EXPECT_EQ(shared.at(0).at(0).toStringList().size(), 1);
}

TEST_F(ShareNativeTest, AShareOfOnlyFailuresHandsNothingToTheDesktop)
{
    const auto broken = documentNamed(QStringLiteral("Broken"));
    QSignalSpy shared(&sharer, &ShareNative::shared);
    QSignalSpy failed(&sharer, &ShareNative::shareFailed);
    sharer.setDocsToShare(1);
    sharer.share(broken.get());
    ASSERT_TRUE(failed.wait(5000));
    // A shared signal still queued behind the failure gets its chance to arrive before the spy is
    // expected to be empty.
    QCoreApplication::processEvents();
    EXPECT_EQ(shared.size(), 0);
    EXPECT_EQ(sharer.docsToShare(), 0);
}

// An export task's export of the same document runs on the same worker, before the share's.
TEST_F(ShareNativeTest, AnotherExportOfTheDocumentIsNotTheShares)
{
    const auto notes = documentNamed(QStringLiteral("Notes"));
    const auto document = std::dynamic_pointer_cast<Document>(notes->entry());
    ASSERT_TRUE(document);
    DocumentWorkerPointer worker
        = document->acquireDocumentWorker(Document::WorkerAcquireBehavior::CreateIfNeeded);
    ASSERT_TRUE(worker);
    FakeDocumentWorker *fake = workers.last();
    fake->hold();
    DocumentWorkerExportSettings other;
    other.path = root() + QStringLiteral("elsewhere.pdf");
    const quint64 otherJob = worker->requestExportDocument(other);
    QSignalSpy shared(&sharer, &ShareNative::shared);
    QSignalSpy failed(&sharer, &ShareNative::shareFailed);
    sharer.setDocsToShare(1);
    sharer.share(notes.get());
    // The other export fails; the share's own one writes its file.
    fake->respond = [fake, otherJob](const QString &request, quint64 job) {
        if (request != QLatin1String("export"))
            return;
        QStringList paths;
        if (job != otherJob) {
            // The share asked last, so the newest recorded export is its own.
            paths.append(fake->exports.back().path);
            qztest::writeFile(paths.first(), "%PDF-1.7");
        }
        // Both answers carry the same document id, so only the job number tells the share's export
        // from the other.
        Q_EMIT fake->exportFinished(job, fake->setup.files.id(), paths);
    };
    fake->release();

    ASSERT_TRUE(shared.wait(5000));
    EXPECT_EQ(fileNames(shared.at(0).at(0).toStringList()), QStringList({"Notes.pdf"}));
    EXPECT_TRUE(failed.isEmpty());
}

} // namespace

#include "sharenative-tests.moc"
