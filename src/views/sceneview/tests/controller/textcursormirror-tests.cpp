/*
 * Hands cursor states to the mirror and checks which property signals and which input method
 * queries come out. A state arrives through apply as a report; between reports the guess functions
 * adjust the surrounding text and its offsets ahead of time and inform only the input method.
 * SignalLog records both kinds of output and has to be attached after the starting state is
 * applied, or that state would be recorded too.
 */
#include "sceneview/textcursormirror.h"

#include <QMetaMethod>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using State = SceneParticipant::TextCursorState;

// The names of the mirror's property signals in the order they were emitted, and the
// queries the input method was told of.
struct SignalLog
{
    // Starting at methodOffset leaves out the signals inherited from QObject. Signals with
    // parameters are skipped, among them inputMethodUpdateNeeded, which gets its own connection
    // below. A parameterless signal added to the class is picked up without a change here, and
    // then counts in the exact comparisons of emitted().
    explicit SignalLog(TextCursorMirror &mirror)
    {
        const QMetaObject &meta = TextCursorMirror::staticMetaObject;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod method = meta.method(i);
            if (method.methodType() != QMetaMethod::Signal || method.parameterCount() != 0)
                continue;
            const QString name = QString::fromLatin1(method.name());
            spies.push_back({name, std::make_unique<QSignalSpy>(&mirror, method)});
        }
        // The handler holds the log's address, so the log must stay in place for as long as the
        // mirror emits.
        QObject::connect(&mirror, &TextCursorMirror::inputMethodUpdateNeeded, &mirror,
                         [this](Qt::InputMethodQueries q) { queries.push_back(q); });
    }

    // Names come in the order in which the class lists its signals, and each appears once however
    // often it was emitted. Expected lists have to follow that order.
    QStringList emitted() const
    {
        QStringList names;
        for (const auto &[name, spy] : spies) {
            if (spy->count() > 0)
                names.append(name);
        }
        return names;
    }

    // Spies can't be copied or moved, so the vector holds pointers to them.
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> spies;
    std::vector<Qt::InputMethodQueries> queries;
};

// Both offsets count from the start of the surrounding text: with start 10, an offset of 2 is
// position 12 in the document.
State surrounding(const QString &text, int start, int cursor, int anchor)
{
    State state;
    state.surroundingText = text;
    state.surroundingTextStart = start;
    state.surroundingCursorOffset = cursor;
    state.surroundingAnchorOffset = anchor;
    return state;
}

TEST(TextCursorMirror, AReportedStateAnnouncesExactlyThePropertiesAndQueriesThatMoved)
{
    // What a moved cursor touches at once: its offset, its place in the document, and the split of
    // the text into before and after.
    constexpr Qt::InputMethodQueries position = Qt::ImCursorPosition | Qt::ImAbsolutePosition
        | Qt::ImTextBeforeCursor | Qt::ImTextAfterCursor;
    struct Row
    {
        const char *name;
        State before;
        std::function<void(State &)> change;
        QStringList signals;
        Qt::InputMethodQueries queries;
    };
    // Cursor and anchor together mean no selection. The state below has the anchor at 1 and the
    // cursor at 4, which selects "ell".
    const State plain = surrounding(QStringLiteral("hello"), 10, 2, 2);
    const State selected = surrounding(QStringLiteral("hello"), 10, 4, 1);
    // The current selection is queried when there is one before or after the change. Moving only
    // the cursor from 2 to 3 opens one over a single letter, so the query is included; moving both
    // to 3 leaves it empty on either side, so it is not. A move of the anchor alone leaves out the
    // cursor's queries.
    const std::vector<Row> rows = {
        {"nothing", plain, [](State &) {}, {}, {}},
        {"the cursor point",
         plain,
         [](State &s) { s.cursorPoint = QPointF(3, 4); },
         {QStringLiteral("textCursorPositionChanged")},
         Qt::ImCursorRectangle},
        {"the line height",
         plain,
         [](State &s) { s.cursorLineHeight = 30; },
         {QStringLiteral("textLineHeightChanged")},
         Qt::ImCursorRectangle},
        {"the cursor and anchor offsets",
         plain,
         [](State &s) { s.surroundingCursorOffset = s.surroundingAnchorOffset = 3; },
         {QStringLiteral("textCursorStateChanged")},
         position | Qt::ImAnchorPosition},
        {"the cursor offset, opening a selection",
         plain,
         [](State &s) { s.surroundingCursorOffset = 3; },
         {QStringLiteral("textCursorStateChanged")},
         position | Qt::ImCurrentSelection},
        {"the cursor offset in a selection",
         selected,
         [](State &s) { s.surroundingCursorOffset = 5; },
         {QStringLiteral("textCursorStateChanged")},
         position | Qt::ImCurrentSelection},
        {"the cursor offset, closing a selection",
         selected,
         [](State &s) { s.surroundingCursorOffset = 1; },
         {QStringLiteral("textCursorStateChanged")},
         position | Qt::ImCurrentSelection},
        {"the anchor offset",
         plain,
         [](State &s) { s.surroundingAnchorOffset = 0; },
         {QStringLiteral("textCursorStateChanged")},
         Qt::ImAnchorPosition | Qt::ImCurrentSelection},
        {"the text",
         plain,
         [](State &s) { s.surroundingText = QStringLiteral("help"); },
         {},
         Qt::ImSurroundingText | Qt::ImTextBeforeCursor | Qt::ImTextAfterCursor},
        {"the text's start",
         plain,
         [](State &s) { s.surroundingTextStart = 11; },
         {QStringLiteral("textCursorStateChanged")},
         Qt::ImAbsolutePosition},
        {"a first pending line",
         plain,
         [](State &s) { s.pendingNewlines = 1; },
         {QStringLiteral("hasPreliminaryLineBreaksChanged")},
         {}},
        {"a selection and its styles",
         plain,
         [](State &s) {
             // These fields are separate from the offsets, which both stay at 2. So two properties
             // change, but the input method has nothing to ask about.
             s.hasSelection = true;
             s.selectionStyles = scene::CharacterStyle::Bold;
         },
         {QStringLiteral("textSelectionStylesChanged"), QStringLiteral("hasTextSelectionChanged")},
         {}},
        {"the text document",
         plain,
         [](State &s) { s.textDocumentId = crdt::Id(1, 5); },
         {QStringLiteral("textDocumentIdChanged")},
         {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TextCursorMirror mirror;
        // Applied before the log exists, so the step from the defaults to the row's start is not
        // recorded.
        mirror.apply(row.before);
        State next = row.before;
        row.change(next);
        SignalLog log(mirror);
        mirror.apply(next);
        EXPECT_EQ(log.emitted(), row.signals);
        // The queries must arrive in a single announcement with the flags combined; the same flags
        // spread over two would fail.
        if (row.queries)
            EXPECT_EQ(log.queries, std::vector<Qt::InputMethodQueries>({row.queries}));
        else
            EXPECT_TRUE(log.queries.empty());
    }
    // A second pending line is still the same property value.
    TextCursorMirror mirror;
    State lines = plain;
    lines.pendingNewlines = 1;
    mirror.apply(lines);
    SignalLog log(mirror);
    lines.pendingNewlines = 2;
    mirror.apply(lines);
    EXPECT_TRUE(log.emitted().isEmpty());
}

TEST(TextCursorMirror, TheTextDocumentIdIsInvalidWithoutADocument)
{
    TextCursorMirror mirror;
    // Without a document the variant is empty rather than holding a default id, so a caller can
    // check isValid before it takes the value.
    EXPECT_FALSE(mirror.textDocumentId().isValid());
    EXPECT_FALSE(mirror.hasTextDocument());
    State state;
    state.textDocumentId = crdt::Id(1, 7);
    mirror.apply(state);
    EXPECT_TRUE(mirror.hasTextDocument());
    EXPECT_EQ(mirror.textDocumentId().value<crdt::Id>(), crdt::Id(1, 7));
}

TEST(TextCursorMirror, ASelectionGuessMovesTheOffsetsInsideTheSurroundingTextOnly)
{
    // The one set that each announced guess in the table sends, combined in a single signal.
    constexpr Qt::InputMethodQueries all = Qt::ImCursorPosition | Qt::ImCurrentSelection
        | Qt::ImAbsolutePosition | Qt::ImTextBeforeCursor | Qt::ImTextAfterCursor;
    struct Row
    {
        const char *name;
        int start, end;
        int anchor, cursor;
        bool announced;
    };
    // "hello" starts at 10 with the cursor at 12.
    const std::vector<Row> rows = {
        {"inside", 11, 14, 1, 4, true},    {"reaching out on both sides", 5, 20, 0, 5, true},
        {"backwards", 14, 11, 4, 1, true}, {"where it already is", 12, 12, 2, 2, false},
        {"all before", 2, 9, 2, 2, false}, {"all after", 16, 18, 2, 2, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TextCursorMirror mirror;
        mirror.apply(surrounding(QStringLiteral("hello"), 10, 2, 2));
        SignalLog log(mirror);
        // Document positions become offsets by taking off the start, 10, and limiting the result
        // to 0 to 5: 11 and 14 give 1 and 4, while 5 and 20 give -5 and 10 and so 0 and 5. The
        // first argument sets the anchor and the second the cursor, so 14 and 11 select backwards.
        // A range wholly outside the text, such as 2 to 9, is ignored rather than pushed to the
        // edge.
        mirror.guessSelection(row.start, row.end);
        EXPECT_EQ(mirror.state().surroundingAnchorOffset, row.anchor);
        EXPECT_EQ(mirror.state().surroundingCursorOffset, row.cursor);
        EXPECT_EQ(log.queries,
                  row.announced ? std::vector<Qt::InputMethodQueries>({all})
                                : std::vector<Qt::InputMethodQueries>());
        // A guess is no report of the participant's: the properties stay.
        EXPECT_TRUE(log.emitted().isEmpty());
    }
}

TEST(TextCursorMirror, TypedAndReplacedTextIsGuessedAndAnnouncedOnlyWhenItChangesTheText)
{
    TextCursorMirror mirror;
    mirror.apply(surrounding(QStringLiteral("helo"), 0, 3, 3));
    SignalLog log(mirror);
    // The letter goes in at offset 3, between "hel" and "o", and the cursor moves on to 4.
    mirror.guessKeyStroke(QStringLiteral("l"), Qt::Key_unknown);
    EXPECT_EQ(mirror.state().surroundingText, QStringLiteral("hello"));
    EXPECT_EQ(mirror.state().surroundingCursorOffset, 4);
    ASSERT_EQ(log.queries.size(), 1u);
    // No text and no known key leave the state as it was, so the input method is not told again.
    mirror.guessKeyStroke(QString(), Qt::Key_unknown);
    EXPECT_EQ(log.queries.size(), 1u);
    // The start counts from the cursor: 4 - 4 = 0. From there 4 characters, "hell", give way to
    // "p!", and the remaining "o" makes "p!o".
    mirror.guessReplacement(QStringLiteral("p!"), -4, 4, 2);
    EXPECT_EQ(mirror.state().surroundingText, QStringLiteral("p!o"));
    EXPECT_EQ(log.queries.size(), 2u);
}

} // namespace
