// The item sequence on a real editing trace (about 260,000 edits of one person): local
// insertion and deletion as the text is typed, then a second copy taking in every change
// one by one as it would arrive from another device, then a whole copy merged into an
// empty sequence as a stored page is read. Each checks the final text against the trace.
// Last, 40,000 runs without origins in id order, as a damaged or hostile page holds them,
// taken in as the page reader does and merged as a whole copy.
//
// The trace is editing-trace.json.gz in the folder QZ_BENCH_DATA names:
// {"endContent": "...", "txns": [{"patches": [[position, deleted, inserted]]}]}.

#include "crdt/sequence.h"
#include "crdt/text.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using TextSequence = crdt::Sequence<crdt::Text>;
using TextItem = crdt::Item<crdt::Text>;

struct Edit
{
    qsizetype position;
    qsizetype deleted;
    QString inserted;
};

struct EditingTrace
{
    std::vector<Edit> edits;
    QString endContent;
};

QByteArray gunzip(const QByteArray &compressed)
{
    z_stream stream {};
    // 16 + the window size: a gzip header, not a zlib one.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return {};
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    QByteArray out;
    int status = Z_OK;
    while (status == Z_OK) {
        out.resize(out.size() + (1 << 20));
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + stream.total_out);
        stream.avail_out = static_cast<uInt>(out.size() - static_cast<qsizetype>(stream.total_out));
        status = inflate(&stream, Z_NO_FLUSH);
    }
    out.resize(static_cast<qsizetype>(stream.total_out));
    inflateEnd(&stream);
    return status == Z_STREAM_END ? out : QByteArray();
}

const EditingTrace *loadTrace()
{
    static const std::unique_ptr<EditingTrace> trace = []() -> std::unique_ptr<EditingTrace> {
        const char *folder = std::getenv("QZ_BENCH_DATA");
        QFile file(QString::fromLocal8Bit(folder ? folder : "../shared/bench-data")
                   + QStringLiteral("/editing-trace.json.gz"));
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        const QJsonObject root = QJsonDocument::fromJson(gunzip(file.readAll())).object();
        auto result = std::make_unique<EditingTrace>();
        result->endContent = root.value(QStringLiteral("endContent")).toString();
        for (const QJsonValue &txn : root.value(QStringLiteral("txns")).toArray()) {
            for (const QJsonValue &patch :
                 txn.toObject().value(QStringLiteral("patches")).toArray()) {
                const QJsonArray fields = patch.toArray();
                result->edits.push_back(
                    {fields.at(0).toInteger(), fields.at(1).toInteger(), fields.at(2).toString()});
            }
        }
        return result->edits.empty() ? nullptr : std::move(result);
    }();
    return trace.get();
}

QString visibleText(const TextSequence &sequence)
{
    QString text;
    for (const TextItem &item : sequence.items()) {
        if (!item.isDeleted())
            text += item.value.str;
    }
    return text;
}

// One device typing the trace. Visible positions are found from a cursor (a run and the
// visible position it starts at), as an editor keeps one: the trace edits near the last edit.
class Typist
{
public:
    explicit Typist(bool recordChanges)
    {
        author = authors.indexOf(crdt::Uuid::fromString("3f0e5d1c-0000-4000-8000-000000000001"));
        m_cursor = sequence.end();
        if (recordChanges) {
            sequence.removing
                = [this](TextSequence::iterator it, std::uint32_t offset, std::uint32_t count) {
                      TextItem tombstone;
                      tombstone.id = it->id + offset;
                      tombstone.left = offset == 0 ? it->left : tombstone.id - 1;
                      tombstone.right = it->right;
                      tombstone.deletedLength = count;
                      changes.push_back(std::move(tombstone));
                  };
        }
    }

    void apply(const Edit &edit)
    {
        if (edit.deleted > 0) {
            const auto [it, offset] = seek(edit.position);
            const auto result
                = sequence.deleteNodes(it, offset, static_cast<std::uint32_t>(edit.deleted));
            m_cursor = result.next;
            m_cursorStart = edit.position;
        }
        if (!edit.inserted.isEmpty()) {
            const auto [it, offset] = seek(edit.position);
            const crdt::Id id(author, sequence.clock() + 1);
            const auto run = sequence.insertLocal(crdt::Text(edit.inserted), id, it, offset);
            const auto before = static_cast<qsizetype>(id.counter() - run->id.counter());
            m_cursor = run;
            m_cursorStart = edit.position - before;
            if (sequence.removing) {
                TextItem item;
                item.id = id;
                item.left = before == 0 ? run->left : id - 1;
                item.right = run->right;
                item.value = crdt::Text(edit.inserted);
                changes.push_back(std::move(item));
            }
        }
    }

    crdt::UuidIndexMap authors;
    TextSequence sequence {authors};
    std::uint16_t author = 0;
    // Every change as it would be sent: inserted runs and tombstones of deleted ones.
    std::vector<TextItem> changes;

private:
    static qsizetype liveLength(const TextItem &item)
    {
        return item.isDeleted() ? 0 : static_cast<qsizetype>(item.length());
    }

    // The live run holding the position and the offset in it; end at the end of the text.
    std::pair<TextSequence::iterator, std::uint32_t> seek(qsizetype position)
    {
        while (m_cursor != sequence.begin() && m_cursorStart > position) {
            --m_cursor;
            m_cursorStart -= liveLength(*m_cursor);
        }
        while (m_cursor != sequence.end()
               && (m_cursor->isDeleted() || position >= m_cursorStart + liveLength(*m_cursor))) {
            m_cursorStart += liveLength(*m_cursor);
            ++m_cursor;
        }
        return {m_cursor, static_cast<std::uint32_t>(position - m_cursorStart)};
    }

    TextSequence::iterator m_cursor;
    qsizetype m_cursorStart = 0;
};

// A Typist that already typed the whole trace, for the benchmarks that take its changes in.
const Typist &typedTrace(const EditingTrace &trace)
{
    static const std::unique_ptr<Typist> typist = [&trace] {
        auto result = std::make_unique<Typist>(true);
        for (const Edit &edit : trace.edits)
            result->apply(edit);
        return result;
    }();
    return *typist;
}

// Times build() once per iteration. The first result is checked, so that nothing wrong is
// measured; results are destroyed outside the timing.
template<typename Build, typename Check>
void timeChecked(benchmark::State &state, const Build &build, const Check &check,
                 const char *mismatch)
{
    bool checked = false;
    for (auto _ : state) {
        auto result = build();
        state.PauseTiming();
        if (!checked && !check(*result)) {
            state.SkipWithError(mismatch);
            return;
        }
        checked = true;
        result.reset();
        state.ResumeTiming();
    }
}

void setEditRate(benchmark::State &state, const EditingTrace &trace, std::size_t runs)
{
    state.counters["edits/s"] = benchmark::Counter(static_cast<double>(trace.edits.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate);
    state.counters["runs"] = static_cast<double>(runs);
}

void BM_LocalTyping(benchmark::State &state)
{
    const EditingTrace *trace = loadTrace();
    if (!trace) {
        state.SkipWithError("editing trace not found (set QZ_BENCH_DATA)");
        return;
    }
    std::size_t runs = 0;
    timeChecked(
        state,
        [trace] {
            auto typist = std::make_unique<Typist>(false);
            for (const Edit &edit : trace->edits)
                typist->apply(edit);
            return typist;
        },
        [trace, &runs](const Typist &typist) {
            runs = typist.sequence.size();
            return visibleText(typist.sequence) == trace->endContent;
        },
        "typed text differs from the trace's end content");
    setEditRate(state, *trace, runs);
}
BENCHMARK(BM_LocalTyping)->Unit(benchmark::kMillisecond);

void BM_IntegrateChangeByChange(benchmark::State &state)
{
    const EditingTrace *trace = loadTrace();
    if (!trace) {
        state.SkipWithError("editing trace not found (set QZ_BENCH_DATA)");
        return;
    }
    const Typist &typist = typedTrace(*trace);
    std::size_t runs = 0;
    timeChecked(
        state,
        [&typist] {
            auto copy = std::make_unique<TextSequence>(typist.authors);
            for (const TextItem &change : typist.changes)
                copy->integrateNext(change);
            return copy;
        },
        [trace, &runs](const TextSequence &copy) {
            runs = copy.size();
            return visibleText(copy) == trace->endContent;
        },
        "integrated text differs from the trace's end content");
    state.counters["changes"] = static_cast<double>(typist.changes.size());
    setEditRate(state, *trace, runs);
}
BENCHMARK(BM_IntegrateChangeByChange)->Unit(benchmark::kMillisecond);

void BM_MergeWholeSequence(benchmark::State &state)
{
    const EditingTrace *trace = loadTrace();
    if (!trace) {
        state.SkipWithError("editing trace not found (set QZ_BENCH_DATA)");
        return;
    }
    const Typist &typist = typedTrace(*trace);
    timeChecked(
        state,
        [&typist] {
            auto copy = std::make_unique<TextSequence>(typist.authors);
            copy->merge(typist.sequence);
            return copy;
        },
        [trace, &typist](const TextSequence &copy) {
            return visibleText(copy) == trace->endContent && copy.hash() == typist.sequence.hash();
        },
        "merged copy differs from the typed sequence");
    state.counters["runs"] = static_cast<double>(typist.sequence.size());
}
BENCHMARK(BM_MergeWholeSequence)->Unit(benchmark::kMillisecond);

// Runs without origins from authors taking turns, in id order (counter, then author), each
// a few characters long: every one of them is a sibling of all the others.
std::vector<TextItem> runsWithoutOrigins(crdt::UuidIndexMap &authors, int count, int authorCount)
{
    std::vector<std::uint16_t> indices;
    for (int a = 0; a < authorCount; ++a) {
        indices.push_back(authors.indexOf(crdt::Uuid::fromString(
            QByteArray("3f0e5d1c-0000-4000-8000-00000000000") + char('1' + a))));
    }
    const QString word = QStringLiteral("word ");
    std::vector<TextItem> items;
    items.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        TextItem item;
        item.id = crdt::Id(indices[static_cast<std::size_t>(i % authorCount)],
                           1 + std::uint64_t(i / authorCount) * std::uint64_t(word.size()));
        item.value = crdt::Text(word);
        items.push_back(std::move(item));
    }
    return items;
}

// Siblings without origins stand by author, then by counter: each author's runs in id
// order, the authors in the order of their UUIDs (which is the order they were made in).
bool inSiblingOrder(const TextSequence &sequence, int count, int authorCount)
{
    if (sequence.size() != static_cast<std::size_t>(count))
        return false;
    auto it = sequence.begin();
    for (int a = 0; a < authorCount; ++a) {
        for (int i = a; i < count; i += authorCount, ++it) {
            const std::uint64_t counter = 1 + std::uint64_t(i / authorCount) * 5;
            if (it->id.counter() != counter || it->id.author() != a + 1)
                return false;
        }
    }
    return true;
}

constexpr int kRunsWithoutOrigins = 40000;

void BM_IntegrateRunsWithoutOrigins(benchmark::State &state)
{
    const int authorCount = static_cast<int>(state.range(0));
    crdt::UuidIndexMap authors;
    const std::vector<TextItem> items
        = runsWithoutOrigins(authors, kRunsWithoutOrigins, authorCount);
    timeChecked(
        state,
        [&] {
            auto copy = std::make_unique<TextSequence>(authors);
            for (const TextItem &item : items)
                copy->integrateWithHint(item);
            return copy;
        },
        [&](const TextSequence &copy) {
            return inSiblingOrder(copy, kRunsWithoutOrigins, authorCount);
        },
        "runs without origins out of their order");
    state.counters["runs/s"] = benchmark::Counter(static_cast<double>(items.size()),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_IntegrateRunsWithoutOrigins)
    ->ArgName("authors")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

void BM_MergeRunsWithoutOrigins(benchmark::State &state)
{
    crdt::UuidIndexMap authors;
    const std::vector<TextItem> items = runsWithoutOrigins(authors, kRunsWithoutOrigins, 2);
    TextSequence original(authors);
    for (const TextItem &item : items)
        original.integrateWithHint(item);
    timeChecked(
        state,
        [&] {
            auto copy = std::make_unique<TextSequence>(authors);
            copy->merge(original);
            return copy;
        },
        [&](const TextSequence &copy) { return copy.hash() == original.hash(); },
        "merged copy differs from the original");
}
BENCHMARK(BM_MergeRunsWithoutOrigins)->Unit(benchmark::kMillisecond);

} // namespace
