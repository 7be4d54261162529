#pragma once

// A scene fixture for the scene tests, a root text that counts its paintings, typing into a
// text item the way the text actions edit its replicated text, and a recorder of a scene
// signal's values.

#include "text/pagefonts-test-support.h"

#include "scene/model/scene.h"
#include "scene/render/scenerendercontext.h"
#include "scene/text/scenetextitem.h"

#include "crdt/textdocument.h"

#include <gtest/gtest.h>

#include <QList>

#include <memory>

namespace qztest {

class CountingTextItem : public SceneTextItem
{
public:
    using SceneTextItem::SceneTextItem;

    void paint(SceneRenderContext &) override { ++paints; }

    int paints = 0;
};

// Appends text to the item's replicated text; ids of author 1 from counter 1000 on, as many
// as earlier calls have not used.
inline void typeText(SceneTextItem &item, const QString &text)
{
    static std::uint64_t counter = 1000;
    const crdt::Id first(1, counter);
    counter += static_cast<std::uint64_t>(text.size());
    item.crdtDocument().insertText(text, item.crdtDocument().length(),
                                   {first, crdt::Id(1, counter - 1)});
}

inline void appendInlineImage(SceneTextItem &item, const QUuid &image)
{
    static std::uint64_t counter = 500000;
    item.crdtDocument().insertImage(image, item.crdtDocument().length(), crdt::Id(1, ++counter));
}

// The values a one-argument signal of scene carries, in order, for as long as scene lives.
template<typename T, typename Signal>
std::shared_ptr<QList<T>> record(Scene &scene, Signal signal)
{
    auto values = std::make_shared<QList<T>>();
    QObject::connect(&scene, signal, [values](const T &value) { values->append(value); });
    return values;
}

class SceneTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { ensureTextFontsLoaded(); }

    SceneTextItem *rootText() const { return scene->rootText().get(); }
    SceneTreeNode &layer(int index) const
    {
        return *scene->tree().findNode(scene->layerIdAt(index));
    }

    std::unique_ptr<Scene> scene = std::make_unique<Scene>(scene::makeSceneHelpers);
};

} // namespace qztest
