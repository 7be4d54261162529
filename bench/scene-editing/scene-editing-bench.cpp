// The text editing front end on a long pasted page:
//
// - pasting a rich HTML document of 100,000 characters (headings, paragraphs with bold and
//   italic words, bulleted and numbered lists) into an empty page, from the clipboard's
//   HTML to the page text, as one undo step;
// - one key stroke at the start of that page afterwards: the insertion, its style check
//   and the cursor state the interface is sent.
//
// Checked once each: the page holds the document's text with its headings and list items,
// and the typed character stands at the start.

#include "page-words.h"

#include "benchsupport/quick.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/editing/htmlparser.h"
#include "scene/editing/sceneparticipant.h"
#include "scene/model/scene.h"
#include "scene/text/pagefonts.h"
#include "scene/text/scenetextitem.h"

#include <QStringList>
#include <QTextBlock>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

namespace {

// A quick run (the sanitizer build of CI) pastes a tenth of it.
const int kCharacters = benchsupport::sized(100000, 10000);
constexpr int kParagraphWords = 40;

struct Document
{
    QString html;
    // What the page text must hold afterwards, paragraphs joined by line feeds.
    QString text;
    int headings = 0;
    int listItems = 0;
};

// Paragraphs of generated words, each wrapped as the kind its number picks; every seventh
// word bold, every eleventh italic.
Document richDocument()
{
    const QStringList paragraphs
        = benchsupport::pageWords(20261217u, kCharacters / 5, kParagraphWords).split('\n');
    Document document;
    QStringList texts;
    document.html = QStringLiteral("<html><body>");
    qsizetype characters = 0;
    for (int i = 0; i < paragraphs.size() && characters < kCharacters; ++i) {
        const QStringList words = paragraphs[i].split(' ');
        QString inner;
        for (int w = 0; w < words.size(); ++w) {
            const QString word = words[w];
            if (w > 0)
                inner += ' ';
            if (w % 7 == 3)
                inner += QStringLiteral("<b>%1</b>").arg(word);
            else if (w % 11 == 5)
                inner += QStringLiteral("<i>%1</i>").arg(word);
            else
                inner += word;
        }
        switch (i % 8) {
        case 0:
            document.html += QStringLiteral("<h1>%1</h1>").arg(inner);
            ++document.headings;
            break;
        case 3:
            document.html += QStringLiteral("<h2>%1</h2>").arg(inner);
            ++document.headings;
            break;
        case 5:
            document.html += QStringLiteral("<ul><li>%1</li><li>%1</li></ul>").arg(inner);
            texts << paragraphs[i];
            document.listItems += 2;
            break;
        case 6:
            document.html += QStringLiteral("<ol><li>%1</li></ol>").arg(inner);
            ++document.listItems;
            break;
        default:
            document.html += QStringLiteral("<p>%1</p>").arg(inner);
            break;
        }
        texts << paragraphs[i];
        characters = texts.join('\n').size();
    }
    document.html += QStringLiteral("</body></html>");
    document.text = texts.join('\n');
    return document;
}

std::unique_ptr<Scene> editingScene()
{
    auto scene = std::make_unique<Scene>(scene::makeSceneHelpers);
    scene->setAuthor(QUuid::fromString(QStringLiteral("{6a0c4f4e-0000-4000-8000-0000000000c1}")),
                     false, false);
    scene->createRootDocument();
    scene->participant()->focus(scene->rootText()->id, 0);
    return scene;
}

void paste(Scene &scene, const QString &html)
{
    SceneClipboardText content;
    content.container = HtmlParser::parseHtml(html, scene::TextContainer::ImageToggle::Disabled);
    scene.participant()->pasteText(content, SceneParticipant::PasteMode::KeepStyle);
}

// Empty when the page holds the document as it should.
const char *pastedPageFault(const Scene &scene, const Document &document)
{
    const SceneTextItem &text = *scene.rootText();
    if (text.crdtDocument().plainText() != document.text)
        return "the page text differs from the document";
    if (scene.actionStack()->undoCount() != 1)
        return "the paste is not one undo step";
    int headings = 0;
    int listItems = 0;
    for (QTextBlock block = text.layoutDocument()->begin(); block.isValid(); block = block.next()) {
        const scene::ParagraphStyle style = text.paragraphStyleOfBlock(block);
        headings += style.type() == scene::ParagraphStyle::Type::Title
            || style.type() == scene::ParagraphStyle::Type::Subheading2;
        listItems += style.isListItem();
    }
    if (headings != document.headings || listItems != document.listItems)
        return "the headings or list items of the document were lost";
    return nullptr;
}

void BM_PasteRichHtml(benchmark::State &state)
{
    loadTextFonts();
    const Document document = richDocument();
    bool checked = false;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Scene> scene = editingScene();
        state.ResumeTiming();

        paste(*scene, document.html);

        state.PauseTiming();
        if (!checked) {
            if (const char *fault = pastedPageFault(*scene, document)) {
                state.SkipWithError(fault);
                break;
            }
            checked = true;
        }
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["characters"] = static_cast<double>(document.text.size());
}
BENCHMARK(BM_PasteRichHtml)->Unit(benchmark::kMillisecond);

void BM_KeyAtStartOfPastedPage(benchmark::State &state)
{
    loadTextFonts();
    const Document document = richDocument();
    std::unique_ptr<Scene> scene = editingScene();
    paste(*scene, document.html);
    if (const char *fault = pastedPageFault(*scene, document)) {
        state.SkipWithError(fault);
        return;
    }
    SceneParticipant &participant = *scene->participant();
    SceneTextItem &text = *scene->rootText();
    bool checked = false;
    for (auto _ : state) {
        state.PauseTiming();
        participant.focus(text.id, 0);
        state.ResumeTiming();

        participant.handleKeyStroke(QStringLiteral("x"));
        scene->flushChanges();

        state.PauseTiming();
        if (!checked) {
            if (text.layoutDocument()->characterAt(0) != u'x' || participant.cursorIndex() != 1) {
                state.SkipWithError("the key did not land at the start of the page");
                break;
            }
            checked = true;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KeyAtStartOfPastedPage)->Unit(benchmark::kMicrosecond);

} // namespace
