// A page of 10,000 words with 2,000 strokes written over them, each anchored to the
// character under it through the scene's anchor manager as a drawn stroke is. Two edits
// per operation:
//
// - typing one character at the start of the page: every anchored group lies after the
//   edit, so the anchor manager finds each group's character again and moves the group;
// - undoing an erase of 500 strokes (one undo step that took them out of their groups).
//
// Checked once each: after the key every group stands at the point of its character, one
// position further on; after the undo the 500 strokes are back. The number of anchors
// checked is printed.

#include "page-words.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/actions/sceneitemactions.h"
#include "scene/actions/scenetextaction.h"
#include "scene/actions/scenetextedits.h"
#include "scene/anchors/sceneanchormanager.h"
#include "scene/model/scene.h"
#include "scene/model/scenetreenode.h"
#include "scene/text/pagefonts.h"
#include "scene/text/scenetextitem.h"

#include <QUuid>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <utility>

namespace {

constexpr int kWords = 10000;
constexpr int kParagraphWords = 100;
constexpr int kStrokes = 2000;
constexpr int kErased = 500;

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "scene anchors benchmark: %s\n", what);
        std::abort();
    }
}

QString pageText()
{
    return benchsupport::pageWords(20260112u, kWords, kParagraphWords);
}

// A small scribble over the character at position.
Line scribble(SceneTextItem &text, int position)
{
    const QPointF at = text.cursorPoint(position, 0) + QPointF(1, -12);
    Line line;
    line.setTool(Line::Ballpointv2);
    for (int i = 0; i < 6; ++i) {
        LinePoint point;
        point.x = static_cast<float>(at.x() + 1.5 * i);
        point.y = static_cast<float>(at.y() + (i % 2) * 4);
        point.setWidth(2);
        point.setPressure(0.5f);
        line.points.append(point);
    }
    return line;
}

struct Page
{
    std::unique_ptr<Scene> scene;
    int anchors = 0;
};

// Built once: anchoring 2,000 strokes is the set-up, not what is measured.
Page &page()
{
    static Page built = [] {
        loadTextFonts();
        Page p;
        p.scene = std::make_unique<Scene>(scene::makeSceneHelpers);
        Scene &scene = *p.scene;
        scene.setAuthor(QUuid::fromString(QStringLiteral("{6a0c4f4e-0000-4000-8000-0000000000c1}")),
                        false, false);
        scene.createRootDocument();
        SceneTextItem &text = *scene.rootText();
        const QString words = pageText();
        scene.actionStack()->push(makeInsertAction(text, 0, words));
        scene.anchorManager()->activate();
        const int step = text.length() / kStrokes;
        for (int i = 0; i < kStrokes; ++i)
            check(scene.addLine(scene.layerIdAt(0), scribble(text, i * step + 1)) == 1,
                  "a stroke was not anchored");
        scene.actionStack()->clear();
        p.anchors = static_cast<int>(scene.anchorManager()->anchors().size());
        check(p.anchors > kErased, "too few anchored groups");
        return p;
    }();
    return built;
}

void checkAnchorsAtTheirCharacters(const Scene &scene, int shift,
                                   const std::vector<int> &indexesBefore)
{
    const SceneAnchorManager &anchors = *scene.anchorManager();
    check(anchors.anchors().size() == indexesBefore.size(), "anchors were lost");
    for (std::size_t i = 0; i < indexesBefore.size(); ++i) {
        const AnchorRecord &record = anchors.anchors()[i];
        check(record.index == indexesBefore[i] + shift, "an anchor did not follow its character");
        check(record.node->origin() == anchors.anchorPoint(record.index),
              "a group does not stand at its character");
    }
}

void BM_TypeAtPageStart(benchmark::State &state)
{
    Page &p = page();
    Scene &scene = *p.scene;
    SceneTextItem &text = *scene.rootText();
    SceneActionStack &stack = *scene.actionStack();
    std::vector<int> before;
    for (const AnchorRecord &record : scene.anchorManager()->anchors())
        before.push_back(record.index);
    bool checked = false;
    for (auto _ : state) {
        stack.push(makeInsertAction(text, 0, QStringLiteral("a")));
        scene.flushChanges();
        state.PauseTiming();
        if (!checked) {
            checkAnchorsAtTheirCharacters(scene, 1, before);
            checked = true;
        }
        stack.undo();
        scene.flushChanges();
        state.ResumeTiming();
    }
    checkAnchorsAtTheirCharacters(scene, 0, before);
    state.counters["anchors"] = p.anchors;
    static bool printed = false;
    if (!std::exchange(printed, true))
        std::printf("typing: anchors checked: %zu\n", before.size());
}
BENCHMARK(BM_TypeAtPageStart)->Unit(benchmark::kMillisecond);

void BM_UndoErase(benchmark::State &state)
{
    Page &p = page();
    Scene &scene = *p.scene;
    SceneActionStack &stack = *scene.actionStack();
    // One stroke out of each of the first 500 groups, as one erase step.
    auto erase = std::make_shared<SceneMacroAction>();
    const std::vector<AnchorRecord> &records = scene.anchorManager()->anchors();
    for (int i = 0; i < kErased; ++i) {
        const SceneTreeNode &group = *records[static_cast<std::size_t>(i)].node;
        erase->addAction(std::make_shared<SceneDeleteItemsActionCrdt>(
            group.id, QList<SceneItemPtr> {group.items().front()}));
    }
    const auto liveStrokes = [&] {
        int count = 0;
        for (const AnchorRecord &record : scene.anchorManager()->anchors())
            count += static_cast<int>(record.node->items().size());
        return count;
    };
    const int all = liveStrokes();
    check(stack.push(erase), "the erase was refused");
    check(liveStrokes() == all - kErased, "the erase did not take 500 strokes");
    bool checked = false;
    for (auto _ : state) {
        stack.undo();
        scene.flushChanges();
        state.PauseTiming();
        if (!checked) {
            check(liveStrokes() == all, "the undo did not bring the 500 strokes back");
            checked = true;
        }
        stack.redo();
        scene.flushChanges();
        state.ResumeTiming();
    }
    stack.undo();
    stack.clear();
    state.counters["strokes"] = kErased;
    static bool printed = false;
    if (!std::exchange(printed, true))
        std::printf("undo of the erase: anchors checked: %d\n", p.anchors);
}
BENCHMARK(BM_UndoErase)->Unit(benchmark::kMillisecond);

} // namespace
