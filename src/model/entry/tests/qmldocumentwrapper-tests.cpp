/*
 * Runs the QML-facing wrapper against a real document: values set on the document are read back
 * through the wrapper by property name, and signals raised on the document are counted on the
 * wrapper. One test also evaluates expressions in a JavaScript engine, to see what a script gets.
 * Page moves and removals reach the wrapper only once the event loop runs, whereas added pages,
 * archive and layout changes arrive at once.
 */
#include "entry/qmldocumentwrapper.h"

#include "document-test-support.h"

#include <QJSEngine>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using entrytest::DocumentTest;

class QmlDocumentWrapperTest : public DocumentTest
{ };

TEST_F(QmlDocumentWrapperTest, NullDocumentIsFatal)
{
    // The statement runs in a child process, and the text must match what that process writes to
    // its error output.
    EXPECT_DEATH(QmlDocumentWrapper(std::shared_ptr<Document>()), "Document can't be nullptr");
}

TEST_F(QmlDocumentWrapperTest, Properties)
{
    const auto document = makeDocument();
    document->setCurrentFormatVersion();
    document->setPageCount(3);
    QmlDocumentWrapper wrapper(document);
    EXPECT_EQ(wrapper.property("coverPageNumber").toInt(), -1);
    EXPECT_EQ(wrapper.property("margins").toDouble(), 125.0);
    EXPECT_EQ(wrapper.property("authorId").toString(), QStringLiteral("11111111"));
    EXPECT_EQ(wrapper.property("pageCount").toInt(), 3);
    EXPECT_EQ(wrapper.property("orientation").value<Qt::Orientation>(), Qt::Vertical);
    EXPECT_FALSE(wrapper.property("loadError").toBool());
    document->setDocumentMetadata({{QStringLiteral("authors"), QStringList {"A", "B"}},
                                   {QStringLiteral("publisher"), QStringLiteral("P")}});
    EXPECT_EQ(wrapper.property("authors").toStringList(), QStringList({"A", "B"}));
    EXPECT_EQ(wrapper.property("publisher").toString(), QStringLiteral("P"));
    // Each page's id must lead back to the same index through both lookups.
    for (int i = 0; i < 3; ++i) {
        const QString id = wrapper.idForPage(i);
        EXPECT_EQ(wrapper.pageForId(id), i);
        EXPECT_EQ(wrapper.pageNumberFromId(id), i);
    }
    // A fresh random id belongs to no page, and the answer is -1 rather than an index.
    EXPECT_EQ(wrapper.pageForId(entry::createUuidString()), -1);
}

TEST_F(QmlDocumentWrapperTest, ScrollPositionsInQml)
{
    const auto document = makeDocument();
    QmlDocumentWrapper wrapper(document);
    EXPECT_TRUE(wrapper.scrollPosition(0).isUndefined()) << "no page map";
    document->setCurrentFormatVersion();
    document->setPageCount(2);
    document->setScrollPosition(1, 250.0);
    // A page without a stored position reads as undefined, not 0, so a script can tell it from a
    // page scrolled to the top.
    EXPECT_TRUE(wrapper.scrollPosition(0).isUndefined());
    EXPECT_EQ(wrapper.scrollPosition(1).toNumber(), 250.0);
    QJSEngine engine;
    // The wrapper is made on the heap without a parent because newQObject then gives it to the
    // engine, which deletes it. A wrapper on the stack would be destroyed twice.
    engine.globalObject().setProperty("doc", engine.newQObject(new QmlDocumentWrapper(document)));
    EXPECT_EQ(engine.evaluate("doc.scrollPosition(0) === undefined").toBool(), true);
    EXPECT_EQ(engine.evaluate("doc.scrollPosition(1)").toNumber(), 250.0);
    EXPECT_EQ(engine.evaluate("doc.pageCount").toInt(), 2);
}

TEST_F(QmlDocumentWrapperTest, PageListChangesArriveLaterWithoutArguments)
{
    const auto document = makeDocument();
    QmlDocumentWrapper wrapper(document);
    QSignalSpy moved(&wrapper, &QmlDocumentWrapper::pagesMoved);
    QSignalSpy removed(&wrapper, &QmlDocumentWrapper::pagesRemoved);
    QSignalSpy added(&wrapper, &QmlDocumentWrapper::pagesAdded);
    // The signals are emitted directly, so the page list itself does not change here.
    Q_EMIT document->pagesMoved({0}, {1});
    Q_EMIT document->pagesRemoved({2});
    Q_EMIT document->pagesAdded({3});
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(added.at(0).at(0).value<QList<int>>(), QList<int> {3});
    // Delivers the queued moves and removals; before this call the spy on moves is still empty.
    QCoreApplication::processEvents();
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_TRUE(moved.at(0).isEmpty());
}

TEST_F(QmlDocumentWrapperTest, RelaysAndInvokables)
{
    const auto document = makeDocument();
    QmlDocumentWrapper wrapper(document);
    QSignalSpy archive(&wrapper, &QmlDocumentWrapper::archiveChanged);
    QSignalSpy layout(&wrapper, &QmlDocumentWrapper::layoutPropertiesChanged);
    document->setArchived(true);
    EXPECT_EQ(archive.count(), 1);
    EXPECT_TRUE(wrapper.property("archived").toBool());
    // The layout is copied, changed in one field and set back whole, which gives a single change
    // signal.
    entry::file::EpubLayout changed = document->epubLayout();
    changed.textScale = 2.0;
    document->setEpubLayout(changed);
    EXPECT_EQ(layout.count(), 1);
    EXPECT_EQ(wrapper.property("textScale").toDouble(), 2.0);
    // Set first so that markOpened has a flag to clear.
    document->setNew(true);
    wrapper.markOpened();
    EXPECT_FALSE(document->isNew());
    wrapper.updateLastOpened();
    EXPECT_GT(wrapper.property("lastOpened").toLongLong(), 0);
}

} // namespace
