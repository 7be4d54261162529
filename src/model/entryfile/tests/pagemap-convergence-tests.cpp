// Three replicas of a page map edited at random and merged in random orders, directly or
// through their JSON, must end as the same map on every seed.

#include "entryfile/pagemap.h"

#include "pagemap-test-support.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace {

using eftest::canonicalJson;

// Holds three maps and the random generator that drives them. Everything drawn comes from one
// seed, so a failing seed replays the same edits and merges.
class Replicas
{
public:
    explicit Replicas(unsigned seed) : m_random(seed)
    {
        PageMap first = eftest::pageMapBy(1);
        const int initial = pick(0, 5);
        for (int n = 0; n < initial; ++n)
            first.addPage(newId(), QString(), n, InsertMode::Normal);
        m_maps[0] = first;
        for (int r = 1; r < 3; ++r) {
            // A copy of the first numbers its authors like it; a map of its own does not,
            // which sends merges between them through JSON.
            m_maps[r] = pick(0, 1) == 0 ? PageMap(first) : PageMap();
            // With its own author, a write in one replica has another timestamp than a write in a
            // second replica, even when their counters are equal.
            m_maps[r].setAuthor(eftest::author(r + 1));
        }
    }

    // Picks one replica and does one step on it. Ten of the twelve draws edit the map, the
    // remaining two merge from a replica, so the maps drift apart between merges.
    void editOrMerge()
    {
        PageMap &map = m_maps[pick(0, 2)];
        const int count = map.pageCount();
        switch (pick(0, 11)) {
        case 0:
        case 1:
            map.insertPage(pick(0, count), newId(), QString(), -1,
                           pick(0, 3) == 0 ? InsertMode::Recovered : InsertMode::Normal);
            break;
        case 2:
            map.deletePage(pick(0, count - 1));
            break;
        case 3:
            // An empty list would make pick() return 0, which is out of range here.
            if (!map.deletedPageIds().isEmpty()) {
                const QList<QString> deleted = map.deletedPageIds();
                map.restorePage(deleted[pick(0, int(deleted.size()) - 1)]);
            }
            break;
        case 4:
        case 5: {
            QList<int> indices;
            // The same index may be drawn twice, so movePages() also gets lists with repeats.
            for (int k = pick(1, 3); k > 0 && count > 0; --k)
                indices.append(pick(0, count - 1));
            map.movePages(indices, pick(0, count));
            break;
        }
        case 6:
            map.setTemplate(pick(0, count - 1), QStringLiteral("T%1").arg(pick(0, 3)));
            break;
        case 7:
            map.setRedirection(pick(0, count - 1), pick(-1, 9));
            break;
        case 8:
            // Quarters are exact in binary, so a trip through JSON cannot change them by rounding.
            map.setVerticalScroll(pick(0, count - 1), pick(0, 1000) / 4.0);
            if (count > 0)
                map.setModifiedTime(map.pageIdAt(pick(0, count - 1)), pick(1, 1000));
            break;
        case 9:
            map.setLastOpenedPage(pick(0, count - 1));
            break;
        default:
            // The source may be the same replica, in which case mergeOne() does nothing.
            mergeOne(map, m_maps[pick(0, 2)]);
            break;
        }
    }

    // Every replica merges every other until nothing changes any more.
    void gossip()
    {
        // The limit ends the loop even if two maps keep changing each other. The test then
        // compares what they hold.
        for (int round = 0; round < 10; ++round) {
            bool changed = false;
            for (PageMap &into : m_maps) {
                for (const PageMap &from : m_maps) {
                    // With |= the merge runs even when changed is already true. A short-circuiting
                    // || would skip it.
                    if (&into != &from)
                        changed |= !mergeOne(into, from).empty();
                }
            }
            if (!changed)
                return;
        }
    }

    const std::array<PageMap, 3> &maps() const { return m_maps; }

private:
    // low for an empty range (an index into an empty map, which the map ignores).
    int pick(int low, int high)
    {
        return high < low ? low : std::uniform_int_distribution<int>(low, high)(m_random);
    }
    // One counter serves all replicas, so two of them cannot create different pages with the same
    // id.
    QString newId() { return eftest::uuid(1000 + m_nextId++); }

    PageMap::MergeResult mergeOne(PageMap &into, const PageMap &from)
    {
        if (&into == &from)
            return {};
        // About a third of the merges go through JSON, so both ways must lead to the same result,
        // even mixed within one run.
        if (pick(0, 2) == 0)
            return into.loadJson(from.toJson());
        return into.merge(from);
    }

    std::mt19937 m_random;
    std::array<PageMap, 3> m_maps;
    int m_nextId = 0;
};

TEST(PageMapConvergence, ThreeReplicasConvergeOnEverySeed)
{
    for (unsigned seed = 0; seed < 300; ++seed) {
        Replicas replicas(seed);
        std::mt19937 steps(seed);
        const int edits = std::uniform_int_distribution<int>(10, 80)(steps);
        for (int i = 0; i < edits; ++i)
            replicas.editOrMerge();
        replicas.gossip();
        // Replicas may number their authors differently, so the plain JSON of equal maps can
        // differ.
        const std::string first = canonicalJson(replicas.maps()[0]);
        for (int r = 1; r < 3; ++r) {
            ASSERT_EQ(canonicalJson(replicas.maps()[r]), first)
                << "seed " << seed << ": replica " << r << " differs from replica 0";
            ASSERT_EQ(replicas.maps()[r].pageIds(), replicas.maps()[0].pageIds())
                << "seed " << seed;
        }
    }
}

} // namespace
