#pragma once

// A loaded library with real document workers, the library controller and the document
// controller over it, notebooks of as many pages as a test asks for, and completion
// callbacks made in a script engine that record how they were called.

#include "documentimporter-test-support.h"

#include "library/document-controller.h"

#include <QJSEngine>
#include <QVariantList>

#include <memory>

namespace librarytest {

class DocumentControllerTest : public DocumentImporterTest
{
protected:
    void SetUp() override
    {
        DocumentImporterTest::SetUp();
        documents = std::make_unique<pefm::libs::library::DocumentController>();
        documents->setLibrary(library.get());
        js.evaluate(QStringLiteral("var calls = [];"));
    }
    void TearDown() override
    {
        documents.reset();
        DocumentImporterTest::TearDown();
    }

    // Until neither controller runs a task.
    bool idle()
    {
        return waitUntil(
            [&] { return !documents->isRunningTasks() && !controller->isRunningTasks(); }, 20000);
    }
    // A new notebook in the root folder with that many pages.
    std::shared_ptr<Document> notebook(int pages, const QString &name = QStringLiteral("Notes"))
    {
        const entry::Id id = controller->createDocument({}, name);
        const auto document = documentOf(id);
        for (int i = 1; i < pages && document; ++i) {
            EXPECT_TRUE(documents->addPageWithTemplateAndPageSize(id));
            EXPECT_TRUE(idle());
        }
        return document;
    }

    // A function that records the number of arguments of each call.
    QJSValue recorder()
    {
        return js.evaluate(QStringLiteral("(function () { calls.push(arguments.length); })"));
    }
    QJSValue script(const char *source) { return js.evaluate(QString::fromUtf8(source)); }
    // The number of arguments of each call of the recorders so far.
    QList<int> calls()
    {
        QList<int> counts;
        for (const QVariant &count : js.globalObject().property("calls").toVariant().toList())
            counts.append(count.toInt());
        return counts;
    }

    QJSEngine js;
    std::unique_ptr<pefm::libs::library::DocumentController> documents;
};

} // namespace librarytest
