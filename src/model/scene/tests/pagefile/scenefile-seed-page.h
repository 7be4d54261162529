#pragma once

// A page that holds one of everything the page file stores, for the writer's tests and the
// read-write property test.

#include "model/scene-test-support.h"
#include "model/scenetreenode-test-support.h"

#include "scene/items/sceneresource.h"
#include "scene/model/scene.h"
#include "scene/model/sceneitem-image.h"
#include "scene/model/sceneitem-line.h"
#include "scene/model/scenetree.h"
#include "scene/model/scenetreenode.h"
#include "scene/text/sceneglyphrange.h"
#include "scene/text/scenetextitem.h"

#include <QUuid>

#include <memory>

namespace scenefiletest {

inline const QUuid kWriterA(QStringLiteral("{a1000000-0000-4000-8000-000000000001}"));
inline const QUuid kWriterB(QStringLiteral("{b2000000-0000-4000-8000-000000000002}"));
inline const QUuid kPicture(QStringLiteral("{c3000000-0000-4000-8000-000000000003}"));

// Two authors; two layers, the first holding lines, a glyph range, an image, a deleted line
// and a group with a line of its own; a root text; an image description.
inline void fillScene(Scene &scene)
{
    scene.setAuthor(kWriterA, false, false);
    const crdt::Id layer = scene.layerIdAt(0);
    SceneTreeNode &first = *scene.tree().findNode(layer);
    first.appendItem(scenetest::lineItem(Line::Ballpointv2,
                                         {scenetest::point(1, 2), scenetest::point(30, 40, 3)}));
    const crdt::Id doomed = first.appendItem(scenetest::lineItem(Line::Fineliner));
    first.appendItem(std::make_shared<SceneGlyphRangeItem>(0, 5, QStringLiteral("Hello"),
                                                           QList<QRectF> {QRectF(10, 20, 50, 12)},
                                                           Line::HighlighterYellow, 0xFF000000u));

    ImageDesc desc;
    desc.name = {QStringLiteral("c3000000-0000-4000-8000-000000000003.png"), crdt::Id(1, 900)};
    scene.resourceManager().addImage(kPicture, desc);
    crdt::LwwRegister<QUuid> reference {kPicture, crdt::Id(1, 901)};
    first.appendItem(std::make_shared<SceneImageItem>(
        reference, ImageBounds {QRectF(0, 0, 80, 60), QTransform()}, crdt::Id(1, 902)));

    const crdt::Id group = scene.tree().addNode(layer, QStringLiteral("group"), -1);
    scene.tree().findNode(group)->appendItem(scenetest::lineItem(Line::Pencilv2));
    first.deleteItemById(doomed);

    scene.createRootDocument();
    qztest::typeText(*scene.rootText(), QStringLiteral("Hello page"));

    scene.setAuthor(kWriterB, false, false);
    scene.addLayer();
    scene.tree().findNode(scene.layerIdAt(1))->appendItem(scenetest::lineItem(Line::Paintbrushv2));
}

} // namespace scenefiletest
