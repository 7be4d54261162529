#include "text/textcomposition.h"
#include "text/textlistmarkers.h"
#include "text/textmirror.h"

#include "text/pagefonts-test-support.h"

#include "scene/text/textformats.h"

#include "crdt/uuid.h"

#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using scene::ParagraphStyle;

// A host that writes down each call with the layout's length at the time of the call, so
// that a row shows what the layout held when the cursor was moved over an edit and when the
// edit was reported.
class RecordingHost : public TextMirror::Host
{
public:
    explicit RecordingHost(const QTextDocument &layout) : m_layout(layout) { }

    std::vector<std::string> calls;

    void moveOverEdit(int position, int delta) override
    {
        record("move " + std::to_string(position) + " " + std::to_string(delta));
    }
    void markLayoutDirty(const QRectF &) override { }
    SceneResourceManager *images() const override { return nullptr; }
    void textInserted(int position, const QString &text) override
    {
        record("inserted " + std::to_string(position) + " " + text.toStdString());
    }
    void textRemoved(int position, int length) override
    {
        record("removed " + std::to_string(position) + " " + std::to_string(length));
    }
    void textFormatted(int position, int length) override
    {
        record("formatted " + std::to_string(position) + " " + std::to_string(length));
    }
    void paragraphFormatted(int position, const ParagraphStyle &style) override
    {
        (void)style;
        record("paragraph " + std::to_string(position));
    }
    // Whether the height changed depends on the fonts' metrics.
    void heightChanged() override { }
    void lengthChanged() override { record("length"); }

private:
    void record(const std::string &call)
    {
        calls.push_back(call + " @" + std::to_string(m_layout.characterCount() - 1));
    }

    const QTextDocument &m_layout;
};

// A mirror over a replicated text of its own, with an author and an id counter.
struct MirrorFixture
{
    MirrorFixture() { ensureTextFontsLoaded(); }
    ~MirrorFixture() { text.clearCallbacks(); }

    crdt::Id nextId() { return crdt::Id(author, ++counter); }
    void insert(int position, const QString &value)
    {
        const crdt::Id first = nextId();
        counter += static_cast<std::uint64_t>(value.size() - 1);
        text.insertText(value, position, {first, crdt::Id(author, counter)}, std::nullopt);
    }

    crdt::UuidIndexMap authors;
    std::uint16_t author
        = authors.indexOf(crdt::Uuid::fromString("00000000-0000-4000-8000-000000000001"));
    std::uint64_t counter = 10;
    crdt::TextDocument text {authors};
    QTextDocument layout;
    TextFormats formats = defaultTextFormats();
    TextComposition composition {layout, [](const QRectF &) {}};
    TextListMarkers lists {layout, formats};
    RecordingHost host {layout};
    TextMirror mirror {text, layout, formats, composition, lists, host};
};

// The cursor and selection are moved over an edit before the layout takes it, where their
// old places are still drawn; the reports come once the layout holds the change, the text's
// before the style of a paragraph the edit made or joined.
TEST(TextMirror, EachEditMovesTheCursorFirstAndReportsWhatTheLayoutHolds)
{
    struct Row
    {
        const char *name;
        QString before;
        std::function<void(MirrorFixture &)> edit;
        std::vector<std::string> calls;
    };
    const std::vector<Row> rows = {
        {"typing into an empty text",
         "",
         [](MirrorFixture &f) { f.insert(0, "abcd"); },
         {"move 0 4 @0", "inserted 0 abcd @4", "length @4"}},
        {"a line feed inside a paragraph",
         "abcd",
         [](MirrorFixture &f) { f.insert(2, "\n"); },
         {"move 2 1 @4", "inserted 2 \n @5", "length @5", "formatted 3 2 @5", "paragraph 3 @5"}},
        {"a removal inside a paragraph",
         "abcd",
         [](MirrorFixture &f) { f.text.removeText(1, 2); },
         {"move 1 -2 @4", "removed 1 2 @2", "length @2"}},
        {"a removal joining two paragraphs",
         "ab\ncd",
         [](MirrorFixture &f) { f.text.removeText(1, 2); },
         {"move 1 -2 @5", "formatted 0 3 @3", "paragraph 0 @3", "removed 1 2 @3", "length @3"}},
        {"a bold range",
         "abcd",
         [](MirrorFixture &f) {
             f.text.formatRange(
                 1, 2, crdt::TextStyle::Bold, [&f] { return f.nextId(); }, 1);
         },
         {"formatted 1 2 @4"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        MirrorFixture fixture;
        if (!row.before.isEmpty())
            fixture.insert(0, row.before);
        fixture.host.calls.clear();
        row.edit(fixture);
        EXPECT_EQ(fixture.host.calls, row.calls);
    }
}

} // namespace
