#pragma once

// A page of three lines of typed text with an active anchor manager, for the anchoring
// tests: scribbles over a character, and where the only anchored group stands; the debug
// overlays painted over white.

#include "actions/sceneaction-test-support.h"

#include "scene/anchors/sceneanchormanager.h"
#include "scene/render/scenerendercontext.h"

#include <QImage>

#include <functional>

namespace anchortest {

using actiontest::stroke;

class AnchorTest : public actiontest::ActionSceneTest
{
public:
    void SetUp() override
    {
        ActionSceneTest::SetUp();
        scene->createRootDocument();
        type(0,
             QStringLiteral("The quick brown fox jumps over the lazy dog.\nSecond line of "
                            "text.\nThird line."));
        stack().clear();
        anchors().activate();
    }

    SceneAnchorManager &anchors() const { return *scene->anchorManager(); }
    SceneTextItem &text() const { return *scene->rootText(); }
    // A small scribble over the character at position, on its line.
    Line scribbleAt(int position) const
    {
        const QPointF at = text().cursorPoint(position, 0);
        return stroke(at + QPointF(1, -12), 6, {2, 1});
    }
    // Two scribbles over the character at position, crossing each other: one group.
    void addCrossingPairAt(int position)
    {
        ASSERT_EQ(scene->addLine(layerId(0), scribbleAt(position)), 1);
        Line crossing = scribbleAt(position);
        for (LinePoint &point : crossing.points)
            point.y += 3;
        ASSERT_EQ(scene->addLine(layerId(0), crossing), 1);
    }
    // Where the items of the only anchored group stand on the page.
    QRectF groupBounds() const
    {
        EXPECT_EQ(anchors().anchors().size(), 1u);
        return anchors().anchors().front().node->boundingRect();
    }
    const AnchorRecord &record() const { return anchors().anchors().front(); }
};

// The overlay of anchors and of checkbox squares, painted over white.
inline QImage paintOverlay(const std::function<void(SceneRenderContext &)> &paint,
                           const QRect &area)
{
    SceneRenderContext context;
    context.allocateImage(area.width(), area.height(), QImage::Format_ARGB32_Premultiplied);
    context.targetRect = QRect(QPoint(), area.size());
    context.setTransform(QTransform::fromTranslate(-area.x(), -area.y()));
    context.begin();
    paint(context);
    context.end();
    return context.targetImage->copy();
}

} // namespace anchortest
