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

#include "worker/documentworker.h"

#include "scene/items/line.h"
#include "scene/model/scene.h"

#include <QSignalSpy>
#include <QUuid>

#include <functional>
#include <vector>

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

// Whether the book holds drawings that a new layout would part from their text, asked as the
// text size buttons ask: the mark a click with the pen leaves is no drawing, a stroke is one.
TEST_F(EpubPropertiesDocumentTest, AClicksMarkIsNoDrawingThatKeepsTheTextSize)
{
    const std::shared_ptr<Document> book = importBook();
    ASSERT_NE(book, nullptr);
    QmlDocumentWrapper wrapper(book);
    EpubProperties properties;
    properties.setDocument(&wrapper);
    const DocumentWorkerPointer pointer
        = book->acquireDocumentWorker(Document::WorkerAcquireBehavior::CreateIfNeeded);
    auto *worker = dynamic_cast<DocumentWorker *>(pointer.get());
    ASSERT_NE(worker, nullptr);
    worker->completeJobs();
    const QString pageId = book->pageIdAt(0);
    const auto onPage = [&](std::function<void(Scene &)> change) {
        worker->requestThreadSceneCallback(pageId, [change](Scene *scene) {
            // The library of these tests names no author, whom every edit needs.
            if (scene->authorUuid().isNull())
                scene->setAuthor(
                    QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-0000000000e3}")),
                    false, false);
            change(*scene);
            return true;
        });
        worker->completeJobs();
    };
    const auto lineOf = [](const std::vector<QPointF> &points) {
        Line line;
        line.setTool(Line::Ballpointv2);
        for (const QPointF &at : points) {
            LinePoint point;
            point.x = static_cast<float>(at.x());
            point.y = static_cast<float>(at.y());
            point.setWidth(2.0f);
            point.press = 180;
            line.points.append(point);
        }
        return line;
    };
    // Each row's stroke joins those of the rows before it.
    struct Row
    {
        const char *name;
        std::vector<QPointF> stroke;
        bool drawings;
    };
    const std::vector<Row> rows {
        {"nothing drawn", {}, false},
        {"a click's mark, its tremor a quarter unit", {{100, 120}, {100.25, 120}}, false},
        {"a click's mark at the view's smallest scale", {{200, 120}, {202.5, 120}}, false},
        {"a short stroke", {{100, 140}, {110, 142}}, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (!row.stroke.empty())
            onPage([&](Scene &scene) {
                EXPECT_EQ(scene.addLine(scene.layerIdAt(0), lineOf(row.stroke)), 0);
            });
        QSignalSpy answered(&properties, &EpubProperties::annotationStateChanged);
        properties.requestAnnotationState();
        ASSERT_TRUE(waitUntil([&] { return !answered.isEmpty(); }, 10000));
        EXPECT_EQ(answered.last().at(0).toBool(), row.drawings);
    }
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
