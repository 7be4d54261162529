/*
 * Sets up a text item, edits it through its replicated text and writes down the signals that come
 * back. SetUp looks up the author, builds the item on the same author map and connects the
 * counters before a test makes its first edit. The edit helpers draw their ids from one rising
 * counter, so two edits in a test don't share an id. Results are read from the layout document, or
 * from the signal counts and the last reported ranges.
 */
#pragma once

// A text item on no scene with an author and an id counter, editing its replicated text
// directly as the text actions do, and counters of the item's signals.

#include "scene/text/scenetextitem.h"
#include "text/pagefonts-test-support.h"

#include "crdt/uuid.h"

#include <QTextBlock>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#ifndef QZ_TEST_QSTRING_PRINTTO
#define QZ_TEST_QSTRING_PRINTTO
// GoogleTest finds this overload by argument type and prints a string as quoted text when a check
// fails. The macro guards against a second definition in a test that includes another header with
// the same helper.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
#endif

class SceneTextItemTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureTextFontsLoaded(); }

    void SetUp() override
    {
        author = authors.indexOf(crdt::Uuid::fromString("00000000-0000-4000-8000-000000000001"));
        item = std::make_unique<SceneTextItem>(authors, nullptr);
        countSignals(*item);
    }

    // This and layout() go through item, so neither may be called once a test has reset it.
    crdt::TextDocument &text() { return item->crdtDocument(); }
    QTextDocument &layout() { return *item->layoutDocument(); }

    crdt::Id nextId() { return crdt::Id(author, ++counter); }
    // Returns an inclusive range of n ids in a row and needs n to be at least 1. With the counter
    // at 10 and n = 3, the first id has counter 11 and the last 13, where the counter then stands.
    crdt::IdRange nextIds(int n)
    {
        const crdt::Id first = nextId();
        counter += static_cast<std::uint64_t>(n - 1);
        return {first, crdt::Id(author, counter)};
    }
    // Draws a new id at each call, so a format change can take as many as it needs.
    crdt::TextDocument::IdGenerator generator()
    {
        return [this] { return nextId(); };
    }

    // Takes one id per UTF-16 unit of the value: "abc" uses three.
    void insert(int position, const QString &value,
                std::optional<crdt::FormatState> state = std::nullopt)
    {
        text().insertText(value, position, nextIds(static_cast<int>(value.size())), state);
    }
    // An image fills a single position, so one id is enough.
    void insertImage(int position, const QUuid &image = QUuid::createUuid())
    {
        text().insertImage(image, position, nextId());
    }
    void remove(int position, int length) { text().removeText(position, length); }
    void format(int position, int length, crdt::TextStyle style)
    {
        text().formatRange(position, length, style, generator(), 1);
    }
    void setStyle(int position, const scene::ParagraphStyle &style)
    {
        text().setParagraphStyleAt(position, style.textProperties(), nextId(), 1);
    }

    QStringList blockTexts()
    {
        QStringList texts;
        for (QTextBlock block = layout().begin(); block.isValid(); block = block.next())
            texts << block.text();
        return texts;
    }
    // The character format of the character at position, read from its fragment: a cursor
    // at a block start reports the character after it instead.
    QTextCharFormat formatAt(int position)
    {
        const QTextBlock block = layout().findBlock(position);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().contains(position))
                return it.fragment().charFormat();
        }
        // Records a failure but lets the test go on with an empty format.
        ADD_FAILURE() << "no character at " << position;
        return {};
    }

    // The counts are shared, so signals of a second item passed here would add to those of the
    // first.
    void countSignals(SceneTextItem &target)
    {
        QObject::connect(&target, &SceneTextItem::heightChanged,
                         [this] { ++signalCount["height"]; });
        QObject::connect(&target, &SceneTextItem::lengthChanged,
                         [this](int) { ++signalCount["length"]; });
        QObject::connect(&target, &SceneTextItem::layoutChanged,
                         [this](SceneTextItem *) { ++signalCount["layout"]; });
        QObject::connect(&target, &SceneTextItem::textWidthChanged,
                         [this](double) { ++signalCount["width"]; });
        QObject::connect(
            &target, &SceneTextItem::textInserted,
            [this](SceneTextItem *, int, const QString &) { ++signalCount["inserted"]; });
        QObject::connect(&target, &SceneTextItem::textRemoved,
                         [this](SceneTextItem *, int, int) { ++signalCount["removed"]; });
        QObject::connect(&target, &SceneTextItem::textFormatted,
                         [this](SceneTextItem *, int pos, int length) {
                             ++signalCount["formatted"];
                             lastFormatted = {pos, length};
                         });
        QObject::connect(&target, &SceneTextItem::paragraphFormatted,
                         [this](SceneTextItem *, int pos, scene::ParagraphStyle style) {
                             ++signalCount["paragraph"];
                             lastParagraph = {pos, style};
                         });
    }

    // Declared before item, so it is destroyed after the item that was built on it.
    crdt::UuidIndexMap authors;
    std::uint16_t author = 0;
    std::uint64_t counter = 10;
    std::unique_ptr<SceneTextItem> item;
    std::map<std::string, int> signalCount;
    // A position of -1 means that no such signal has come yet.
    std::pair<int, int> lastFormatted {-1, -1};
    std::pair<int, scene::ParagraphStyle> lastParagraph {-1, {}};
};
