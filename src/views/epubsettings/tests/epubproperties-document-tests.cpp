// The reading view's layout object over a book imported into a loaded library, with the
// document controller and the book's own document worker: what it reads is the document's
// stored layout and language, what it changes goes through the controller into the document,
// and the worker lays the book out anew.

#include "document-controller-test-support.h"
#include "epub-book.h"

#include "epub/epubdocumentkind.h"
#include "epub/epubrenderer.h"
#include "epubsettings/epubproperties.h"

#include "entry/qmldocumentwrapper.h"

#include <QSignalSpy>

using entrytest::waitUntil;
using pefm::libs::epub::EpubProperties;
using pefm::libs::epub::EpubSettings;

namespace {

class EpubPropertiesDocumentTest : public librarytest::DocumentControllerTest
{
protected:
    void SetUp() override
    {
        DocumentControllerTest::SetUp();
        rendererRegistry.add(QStringLiteral("epub"),
                             [] { return std::make_unique<EPubRenderer>(); });
        documentKindRegistry.add(QStringLiteral("epub"),
                                 [] { return std::make_unique<EpubDocumentKind>(); });
    }
    void TearDown() override
    {
        DocumentControllerTest::TearDown();
        documentKindRegistry.clear();
    }

    std::shared_ptr<Document> importBook()
    {
        QByteArray chapter;
        for (int i = 0; i < 60; ++i)
            chapter += "<p>The harbour lights burn over the water in paragraph "
                + QByteArray::number(i) + ".</p>";
        const QString path = sources.filePath(QStringLiteral("book.epub"));
        EXPECT_TRUE(epubtest::Book::simple({chapter, chapter}).writeZip(path));
        enqueue(QUrl::fromLocalFile(path));
        EXPECT_TRUE(drained());
        return onlyImported();
    }
};

TEST_F(EpubPropertiesDocumentTest, ShowsTheBooksLayoutAndChangesItThroughTheController)
{
    const std::shared_ptr<Document> book = importBook();
    ASSERT_NE(book, nullptr);
    const entry::file::EpubLayout stored = book->epubLayout();
    ASSERT_FALSE(stored.margins.has_value());
    QmlDocumentWrapper wrapper(book);
    EpubProperties properties;
    QSignalSpy documentChanged(&properties, &EpubProperties::documentChanged);
    QSignalSpy layoutChanged(&properties, &EpubProperties::layoutPropertiesChanged);
    properties.setDocument(&wrapper);
    properties.setDocument(&wrapper);
    EXPECT_EQ(documentChanged.count(), 1);
    EXPECT_EQ(layoutChanged.count(), 1);
    EXPECT_EQ(properties.textScale(), stored.textScale);
    // The stored layout has no margins: the settings' middle preset stands in, else 125.
    EXPECT_EQ(properties.margins(), 125);
    EpubSettings settings;
    settings.setMarginPresets({10, 20, 30});
    properties.setSettings(&settings);
    EXPECT_EQ(properties.margins(), 20);
    properties.setSettings(nullptr);

    // Without a controller a change goes nowhere.
    properties.setTextScale(1.5);
    ASSERT_TRUE(idle());
    EXPECT_EQ(book->epubLayout(), stored);

    // Through the controller the document stores the stored layout with the one change; the
    // property follows the document's signal.
    const DocumentWorkerPointer worker
        = book->acquireDocumentWorker(Document::WorkerAcquireBehavior::CreateIfNeeded);
    ASSERT_TRUE(worker);
    worker->completeJobs();
    const int pagesBefore = book->count();
    properties.setDocumentController(documents.get());
    layoutChanged.clear();
    properties.setTextScale(1.5);
    ASSERT_TRUE(idle());
    ASSERT_TRUE(waitUntil([&] { return properties.textScale() == 1.5; }, 10000));
    EXPECT_GE(layoutChanged.count(), 1);
    entry::file::EpubLayout expected = stored;
    expected.textScale = 1.5;
    EXPECT_EQ(book->epubLayout(), expected);
    // The worker lays the book out at the larger text: more pages.
    EXPECT_TRUE(waitUntil([&] { return book->count() > pagesBefore; }, 20000))
        << pagesBefore << " pages before, " << book->count() << " after";

    // A reset sends the built-in default layout, margins absent.
    properties.reset();
    ASSERT_TRUE(idle());
    ASSERT_TRUE(waitUntil([&] { return properties.textScale() == 1.0; }, 10000));
    EXPECT_EQ(book->epubLayout(), entry::file::EpubLayout());
}

TEST_F(EpubPropertiesDocumentTest, FollowsTheLanguageOfTheDocumentItHoldsOnly)
{
    const std::shared_ptr<Document> book = importBook();
    ASSERT_NE(book, nullptr);
    QmlDocumentWrapper wrapper(book);
    EpubProperties properties;
    properties.setDocument(&wrapper);
    EXPECT_EQ(properties.layoutDirection(), Qt::LeftToRight) << "the book's own language: en";

    struct Row
    {
        const char *name;
        QVariant language;
        Qt::LayoutDirection direction;
    };
    const std::vector<Row> rows {
        {"region after a hyphen", QStringLiteral("he-IL"), Qt::RightToLeft},
        {"three-letter code", QStringLiteral(" ARA "), Qt::RightToLeft},
        {"left to right", QStringLiteral("de"), Qt::LeftToRight},
        {"not a text", 7, Qt::LeftToRight},
    };
    for (const Row &row : rows) {
        QSignalSpy changed(&properties, &EpubProperties::layoutPropertiesChanged);
        QVariantMap metadata = book->documentMetadata();
        metadata.insert(QStringLiteral("language"), row.language);
        book->setDocumentMetadata(metadata);
        EXPECT_GE(changed.count(), 1) << row.name;
        EXPECT_EQ(properties.layoutDirection(), row.direction) << row.name;
    }

    // Another document: the first one's changes no longer reach the object.
    const auto other = notebook(1);
    QmlDocumentWrapper otherWrapper(other);
    QSignalSpy documentChanged(&properties, &EpubProperties::documentChanged);
    QSignalSpy layoutChanged(&properties, &EpubProperties::layoutPropertiesChanged);
    properties.setDocument(&otherWrapper);
    EXPECT_EQ(documentChanged.count(), 1);
    EXPECT_EQ(layoutChanged.count(), 1);
    EXPECT_EQ(properties.layoutDirection(), Qt::LeftToRight);
    entry::file::EpubLayout layout;
    layout.textScale = 2.0;
    book->setEpubLayout(layout);
    book->setDocumentMetadata({{QStringLiteral("language"), QStringLiteral("ar")}});
    EXPECT_EQ(layoutChanged.count(), 1);
    EXPECT_EQ(properties.textScale(), other->epubLayout().textScale);
}

} // namespace
