/*
 * Runs scripted sequences of notes and lookups against PathOrderedNotes and a std::map side by
 * side, and expects the same answer after each lookup. Small builders turn lists of paths into
 * steps, the steps are joined into named rows, and one loop at the end replays the rows. A last
 * row is generated pseudo-randomly to mix starting points, directions and gaps.
 */
#include "path-ordered-notes.h"
#include "sync-test-support.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using qzsync::PathOrderedNotes;

// Every lookup and note, in whatever order the walks come, finds what a plain map holds after
// the same notes.
TEST(PathOrderedNotes, FindsWhatWasNotedWhateverTheOrderOfTheWalks)
{
    struct Step
    {
        std::string path;
        // A note of this value, or a lookup.
        std::optional<int> note;
    };
    // Looks each path up before noting it, so a second walk also checks the old value just before
    // replacing it. After walk({"b", "d"}, 1), the walk with value 2 finds 1 at "b" and then
    // stores 2 there.
    const auto walk = [](std::vector<std::string> paths, int value) {
        std::vector<Step> steps;
        for (const std::string &path : paths) {
            steps.push_back({path, std::nullopt});
            steps.push_back({path, value});
        }
        return steps;
    };
    const auto lookups = [](std::vector<std::string> paths) {
        std::vector<Step> steps;
        for (const std::string &path : paths)
            steps.push_back({path, std::nullopt});
        return steps;
    };
    const auto join
        = [](std::vector<std::vector<Step>> parts) { return synctest::joined(std::move(parts)); };
    std::vector<std::string> many;
    for (int n = 0; n < 40; ++n)
        many.push_back("doc-" + std::to_string(100 + n));
    std::vector<std::string> everyFifth;
    // Takes indexes 0, 5, up to 35, so eight of the forty paths, which leaves four noted paths
    // between neighbouring lookups.
    for (std::size_t n = 0; n < many.size(); n += 5)
        everyFifth.push_back(many[n]);

    struct Row
    {
        const char *name;
        std::vector<Step> steps;
    };
    std::vector<Row> rows = {
        {"a walk, then the same walk", join({walk({"a", "b", "c"}, 1), lookups({"a", "b", "c"})})},
        {"each walk notes more",
         join({walk({"b", "d"}, 1), walk({"a", "b", "c", "d", "e"}, 2), lookups({"a", "c", "e"})})},
        {"the next walk starts where the last ended",
         join({walk({"c"}, 1), walk({"c", "d"}, 2), lookups({"c", "d", "a"})})},
        {"a path and its prefix", join({walk({"ab", "a", "abc"}, 1), lookups({"a", "ab", "abc"})})},
        {"out of order within a walk",
         join({walk({"c", "a", "d", "b"}, 1), lookups({"d", "a", "c", "b", "e"})})},
        {"long gaps between the paths asked for",
         join({walk(many, 1), lookups(everyFifth), lookups({many.back(), many.front()}),
               walk(everyFifth, 2), lookups(many)})},
        {"notes replaced in a later walk",
         join({walk({"a", "b"}, 1), walk({"b"}, 2), lookups({"a", "b"})})},
        {"nothing noted", lookups({"a", "b", "a"})},
    };
    // Walks of a library that grows and is asked of in pieces, as batches do.
    std::mt19937 random(7);
    // The seed is a constant and std::mt19937 is fully specified, so a failing step number means
    // the same step on the next run.
    std::vector<Step> grown;
    for (int round = 0; round < 30; ++round) {
        const int first = int(random() % many.size());
        const bool backwards = random() % 4 == 0;
        for (int i = 0; i < int(many.size()); ++i) {
            // A round runs from a random start to one end of the list. With first = 38 it visits
            // 38 and 39 going forwards, or 38 down to 0 going backwards.
            const int at = backwards ? first - i : first + i;
            if (at < 0 || at >= int(many.size()))
                break;
            if (random() % 3 != 0)
                grown.push_back({many[std::size_t(at)], std::nullopt});
            // Drawn separately from the lookup above, so a path may be noted without having been
            // asked for in that round.
            if (random() % 4 == 0)
                grown.push_back({many[std::size_t(at)], round});
        }
    }
    rows.push_back({"walks of a growing library", grown});

    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        PathOrderedNotes<int> notes;
        std::map<std::string, int> model;
        for (std::size_t i = 0; i < row.steps.size(); ++i) {
            const Step &step = row.steps[i];
            // As a node holds it: the notes may keep it past the lookup.
            const QByteArray path = QByteArray::fromStdString(step.path);
            if (step.note) {
                notes.insert(path, *step.note);
                model[step.path] = *step.note;
                continue;
            }
            const int *found = notes.find(path);
            const auto expected = model.find(step.path);
            // Presence is compared first and ends the test on a mismatch, so neither the pointer
            // nor the map iterator is dereferenced below when it has nothing to point to.
            ASSERT_EQ(found != nullptr, expected != model.end())
                << "step " << i << " " << step.path;
            if (found) {
                ASSERT_EQ(*found, expected->second) << "step " << i << " " << step.path;
            }
        }
        // Noting a path again must replace its value and not add an entry, so the size equals the
        // number of distinct paths noted, and is 0 for the row without notes.
        EXPECT_EQ(notes.size(), model.size());
    }
}

} // namespace
