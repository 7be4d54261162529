// Typing a 10,000-word text into a page's root text one key at a time, as the editing front
// end does: each key is an insert action pushed on the scene's undo stack, which folds a word
// and the space or line feed after it into one step; the cursor follows every key, its place
// is asked for as the view asks to show it, and the scene's changes are flushed as after a
// worker job. The time per key therefore holds the replicated text, the layout mirror, the
// relayout of the paragraph typed in and the dirty areas.
//
// Checked once: the text and its layout equal what was typed, and there is one undo step
// per word.

#include "page-words.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/actions/scenetextaction.h"
#include "scene/actions/scenetextedits.h"
#include "scene/model/scene.h"
#include "scene/text/pagefonts.h"
#include "scene/text/scenetextitem.h"

#include "benchsupport/quick.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

namespace {

const int kWords = benchsupport::sized(10000, 1000);
// Words per paragraph: typed text has paragraphs, and each key lays out only its own.
constexpr int kParagraphWords = 100;

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "scene text benchmark: %s\n", what);
        std::abort();
    }
}

// The same words every run.
QString typedText()
{
    return benchsupport::pageWords(20251217u, kWords, kParagraphWords);
}

std::unique_ptr<Scene> pageScene()
{
    auto scene = std::make_unique<Scene>(scene::makeSceneHelpers);
    scene->setAuthor(QUuid::fromString(QStringLiteral("{6a0c4f4e-0000-4000-8000-0000000000b1}")),
                     false, false);
    scene->createRootDocument();
    return scene;
}

void BM_TypeTenThousandWords(benchmark::State &state)
{
    loadTextFonts();
    const QString text = typedText();
    bool checked = false;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Scene> scene = pageScene();
        SceneTextItem &item = *scene->rootText();
        SceneActionStack &stack = *scene->actionStack();
        item.setCursorIndex(0, 0);
        item.setCursorVisible(true);
        state.ResumeTiming();

        for (int i = 0; i < text.size(); ++i) {
            stack.push(makeInsertAction(item, item.cursorIndex(), text.mid(i, 1)));
            benchmark::DoNotOptimize(item.cursorPoint(item.cursorIndex(), 1));
            scene->flushChanges();
        }

        state.PauseTiming();
        if (!checked) {
            check(item.crdtDocument().plainText() == text, "the text differs from what was typed");
            check(item.layoutDocument()->toPlainText() == text,
                  "the layout differs from what was typed");
            check(item.cursorIndex() == text.size(), "the cursor is not after the text");
            check(stack.undoCount() == kWords, "not one undo step per word");
            checked = true;
        }
        scene.reset();
        state.ResumeTiming();
    }
    const auto keys = static_cast<double>(state.iterations() * text.size());
    state.SetItemsProcessed(static_cast<std::int64_t>(keys));
    state.counters["key"]
        = benchmark::Counter(keys, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TypeTenThousandWords)->Unit(benchmark::kMillisecond);

} // namespace
