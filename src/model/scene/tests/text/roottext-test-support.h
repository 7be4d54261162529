/*
 * Builds a new scene with a root document for each test and offers helpers that edit it as a
 * single author. The helpers draw their operation ids from one shared counter, so later edits
 * carry higher ids than earlier ones. Images go into the memory storage and the scene's table
 * before the text refers to them.
 */
#pragma once

// The root text of a scene whose images live in memory, edited through its replicated
// text as the text actions do.

#include "items/sceneresource-test-support.h"
#include "text/pagefonts-test-support.h"

#include "scene/items/sceneresourcemanager.h"
#include "scene/model/scene.h"
#include "scene/text/paragraphstyle.h"
#include "scene/text/scenetextitem.h"

#include <QRect>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

class RootTextFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureTextFontsLoaded(); }

    void SetUp() override
    {
        // The raw pointer is taken before the storage is moved into the scene; afterwards it is
        // the fixture's way to reach the stored resources.
        auto storage = std::make_unique<qztest::MemoryResourceIO>();
        io = storage.get();
        scene = std::make_unique<Scene>(scene::makeSceneHelpers, nullptr, std::move(storage));
        scene->authors().indexOf(QUuid("{00000000-0000-4000-8000-000000000001}"));
        scene->createRootDocument();
    }

    SceneTextItem &text() { return *scene->rootText(); }
    QTextDocument &layout() { return *text().layoutDocument(); }
    crdt::Id nextId() { return crdt::Id(1, ++counter); }
    void insert(int position, const QString &value)
    {
        // Reserves one id per UTF-16 unit: with the counter at 100, "abc" takes 101 to 103.
        const crdt::Id first(1, counter + 1);
        counter += static_cast<std::uint64_t>(value.size());
        text().crdtDocument().insertText(value, position, {first, crdt::Id(1, counter)});
    }
    void setStyle(int position, const scene::ParagraphStyle &style)
    {
        text().crdtDocument().setParagraphStyleAt(position, style.textProperties(), nextId(), 1);
    }
    // A 4x2 image of the page's table, inserted as one character at position.
    QUuid insertImage(int position, const QString &name, std::optional<QRect> rect)
    {
        io->resources.insert(name, qztest::encodedImage(QSize(4, 2), Qt::blue, "png"));
        // Inserting an image uses three ids: one for the name, one for the rectangle and one for
        // the character.
        const QUuid id = QUuid::createUuid();
        ImageDesc description;
        description.name = {name, nextId()};
        description.rect = {rect, nextId()};
        scene->resourceManager().addImage(id, description);
        text().crdtDocument().insertImage(id, position, nextId());
        return id;
    }

    qztest::MemoryResourceIO *io = nullptr;
    std::unique_ptr<Scene> scene;
    // Incremented before use, so the first id is 1:101.
    std::uint64_t counter = 100;
};
