// Several devices edit one sequence at random and exchange their changes in different
// orders, item by item or as whole sequences; afterwards every copy must hold the same
// elements in the same order. Each device numbers the authors differently, so anything that
// orders by index instead of UUID shows up as a divergence.

#include "crdt-test-values.h"

#include "crdt/sequence.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using crdt::Id;
using crdt::Uuid;
using crdttest::Chars;

// One simulated device: its own author table, its sequence and a log of the changes made locally.
// insert() and remove() edit the sequence and log what another device needs to repeat the edit,
// and translate() rewrites a logged item into the receiver's author indices.
template<typename T>
class Device
{
public:
    using Sequence = crdt::Sequence<T>;
    using ItemType = crdt::Item<T>;

    // The rotation starts at the device itself, so with three devices, device 1 registers them in
    // the order 1, 2, 0. The later indexOf() for its own UUID finds the existing entry.
    Device(std::size_t index, const std::vector<Uuid> &everyone) : index(index)
    {
        // Rotated, so that no two devices give the authors the same indices.
        for (std::size_t i = 0; i < everyone.size(); ++i)
            authors.indexOf(everyone[(i + index) % everyone.size()]);
        author = authors.indexOf(everyone[index]);
        delivered.assign(everyone.size(), 0);
        // Turns a removed range into a tombstone. Removing two elements from offset 1 of a run
        // that starts at counter 5 gives id 6, left neighbour 5 and length 2; at offset 0 the left
        // neighbour is that of the run.
        sequence.removing
            = [this](typename Sequence::iterator it, std::uint32_t offset, std::uint32_t count) {
                  if (!recording)
                      return;
                  ItemType tombstone;
                  tombstone.id = it->id + offset;
                  tombstone.left = offset == 0 ? it->left : tombstone.id - 1;
                  tombstone.right = it->right;
                  tombstone.deletedLength = count;
                  send(tombstone);
              };
    }
    // The callback above captures this, so a copied device would log its removals in the original.
    Device(const Device &) = delete;

    // Place in the list of devices, which also indexes delivered. It is not an index into authors.
    std::size_t index;
    crdt::UuidIndexMap authors;
    Sequence sequence {authors};
    std::uint16_t author = 0;
    // Changes made here, in this device's ids, with the counts of other devices' changes
    // delivered here when each was made.
    std::vector<ItemType> outbox;
    // Runs parallel to outbox: causes[k] belongs to outbox[k].
    std::vector<std::vector<std::size_t>> causes;
    // Also the read position in each other device's outbox: the next change to fetch from device i
    // is number delivered[i].
    std::vector<std::size_t> delivered;
    // Switched off while foreign changes are applied, so that removals they cause are not logged
    // as local ones.
    bool recording = true;

    std::pair<typename Sequence::iterator, std::uint32_t> at(std::size_t position)
    {
        return crdttest::locate(sequence, position);
    }

    // Counts elements, not items, so a visible run of three letters adds 3.
    std::size_t visibleLength() const
    {
        std::size_t n = 0;
        for (const auto &item : sequence.items())
            n += item.isDeleted() ? 0 : item.length();
        return n;
    }

    // The ASSERT macros return from this function alone; the session goes on until its caller
    // checks for a failure.
    void insert(std::size_t position, T value)
    {
        const auto [it, offset] = at(position);
        const Id id(author, sequence.clock() + 1);
        // The new text may be joined to the run in front of it, so the returned run can start
        // before id.
        const auto run = sequence.insertLocal(value, id, it, offset);
        ASSERT_NE(run, sequence.end());
        ASSERT_TRUE(run->contains(id));
        ItemType sent;
        sent.id = id;
        // When the run was extended, the left neighbour is the element just before id. If "ab" at
        // counters 4 and 5 grows by "cd" with id 6, the change sent has left 5, not the left of
        // the whole run.
        sent.left = id == run->id ? run->left : id - 1;
        sent.right = run->right;
        sent.value = std::move(value);
        send(sent);
    }

    // Nothing is logged here, because deleteNodes() reports what it removes through the removing
    // callback.
    void remove(std::size_t position, std::uint32_t count)
    {
        const auto [it, offset] = at(position);
        sequence.deleteNodes(it, offset, count);
    }

    // An item of another device's table in this device's terms.
    ItemType translate(const ItemType &item, const Device &from)
    {
        // Adds authors this table lacks and tells which local index stands for each index of from.
        // Counters stay as they are, and a null id has no author to map.
        const crdt::IndexRemap remap = authors.merge(from.authors).unwrap_as();
        const auto map = [&remap](Id id) {
            return id.isNull() ? id : Id(remap.at(id.author()), id.counter());
        };
        ItemType copy = item;
        copy.id = map(item.id);
        copy.left = map(item.left);
        copy.right = map(item.right);
        return copy;
    }

    // The elements in order as (author UUID, counter, deleted): the same on every device
    // once they converged.
    std::vector<std::string> elements() const
    {
        // Runs are broken up into elements, since devices may have split or joined them
        // differently and still agree.
        std::vector<std::string> out;
        for (const auto &item : sequence.items()) {
            for (std::uint64_t k = 0; k < item.length(); ++k) {
                out.push_back(fmt::format("{}:{}{}", authors.uuidAt(item.id.author()),
                                          item.id.counter() + k, item.isDeleted() ? "~" : ""));
            }
        }
        return out;
    }

private:
    void send(const ItemType &item)
    {
        outbox.push_back(item);
        // Stores a snapshot by value; later deliveries must not change what this change depended
        // on.
        causes.push_back(delivered);
    }
};

// The unused pointer only picks the overload for the value type.
Chars randomValue(std::mt19937 &random, Chars *)
{
    std::string text;
    const int n = std::uniform_int_distribution<int>(1, 3)(random);
    for (int i = 0; i < n; ++i)
        text += static_cast<char>('a' + std::uniform_int_distribution<int>(0, 25)(random));
    return Chars {text};
}

int randomValue(std::mt19937 &random, int *)
{
    return std::uniform_int_distribution<int>(1, 1000)(random);
}

std::vector<Uuid> deviceUuids(std::size_t n)
{
    // Device 0 has the largest UUID, so UUID order and index order disagree.
    std::vector<Uuid> out;
    // The first group counts down by 0x1000: f0000000, effff000, efffe000.
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(Uuid::fromString(QByteArray::fromStdString(
            fmt::format("{:08x}-0000-4000-8000-000000000000", 0xf0000000u - i * 0x1000u))));
    return out;
}

enum class Exchange { ItemByItem, WholeSequences };

// The seed fixes the random source, so a failing session can be run again with the same standard
// library.
template<typename T>
void runSession(unsigned seed, Exchange exchange)
{
    std::mt19937 random(seed);
    const std::size_t count = 3;
    const auto uuids = deviceUuids(count);
    // The callback of a device holds its address, so devices live on the heap and stay put when
    // the vector grows.
    std::vector<std::unique_ptr<Device<T>>> devices;
    for (std::size_t i = 0; i < count; ++i)
        devices.push_back(std::make_unique<Device<T>>(i, uuids));

    // Delivers the next change of from to to when everything it depends on is there.
    const auto deliverOne = [&](Device<T> &to, Device<T> &from) {
        const std::size_t k = to.delivered[from.index];
        if (k >= from.outbox.size())
            return false;
        // If from had seen two changes of a third device when it made this one, to must have them
        // too, as the item may name their elements as neighbours. Changes of from arrive in order,
        // and to already has its own, so both are skipped.
        for (std::size_t i = 0; i < count; ++i) {
            if (i != from.index && i != to.index && from.causes[k][i] > to.delivered[i])
                return false;
        }
        to.recording = false;
        to.sequence.integrateNext(to.translate(from.outbox[k], from));
        to.recording = true;
        ++to.delivered[from.index];
        return true;
    };
    const auto mergeWhole = [&](Device<T> &to, Device<T> &from) {
        std::vector<typename Device<T>::ItemType> items;
        for (const auto &item : from.sequence.items())
            items.push_back(to.translate(item, from));
        to.recording = false;
        to.sequence.merge(items);
        to.recording = true;
    };

    // Half of the steps insert, a fifth remove and the rest exchange. With nothing visible, a
    // removal becomes an exchange, which also keeps length - 1 from wrapping.
    for (int step = 0; step < 80; ++step) {
        Device<T> &device = *devices[random() % count];
        const int action = std::uniform_int_distribution<int>(0, 9)(random);
        const std::size_t length = device.visibleLength();
        if (action < 5) {
            // The upper limit is length itself, so appending is possible.
            const std::size_t position
                = std::uniform_int_distribution<std::size_t>(0, length)(random);
            device.insert(position, randomValue(random, static_cast<T *>(nullptr)));
        } else if (action < 7 && length > 0) {
            const std::size_t position
                = std::uniform_int_distribution<std::size_t>(0, length - 1)(random);
            // The count may reach past the last element, so deleteNodes() has to cope with fewer
            // than asked.
            device.remove(position, std::uniform_int_distribution<std::uint32_t>(1, 3)(random));
        } else {
            Device<T> &other = *devices[random() % count];
            if (&other == &device)
                continue;
            if (exchange == Exchange::WholeSequences) {
                mergeWhole(device, other);
            } else {
                const int n = std::uniform_int_distribution<int>(1, 4)(random);
                // Ends early at the first change that is missing or still waits for another.
                for (int i = 0; i < n && deliverOne(device, other); ++i) { }
            }
        }
    }

    // Everybody gets everything.
    if (exchange == Exchange::WholeSequences) {
        // After the first round device 0 has merged both others and passes everything on. The
        // second repeats merges that should change nothing.
        for (int round = 0; round < 2; ++round) {
            for (auto &to : devices) {
                for (auto &from : devices) {
                    if (to != from)
                        mergeWhole(*to, *from);
                }
            }
        }
    } else {
        // A pass delivers at most one change per pair, and some must wait for others, so passes
        // repeat until one delivers nothing. No new changes are logged meanwhile, so this ends.
        bool progress = true;
        while (progress) {
            progress = false;
            for (auto &to : devices) {
                for (auto &from : devices) {
                    if (to != from && deliverOne(*to, *from))
                        progress = true;
                }
            }
        }
    }

    const auto expected = devices[0]->elements();
    for (std::size_t i = 1; i < count; ++i) {
        ASSERT_EQ(devices[i]->elements(), expected) << "device " << i << ", seed " << seed;
        // The hashes must agree as well, although the author indices differ between devices.
        ASSERT_EQ(devices[i]->sequence.hash(), devices[0]->sequence.hash()) << "seed " << seed;
    }
}

struct SessionKind
{
    const char *name;
    Exchange exchange;
};

class SequenceConvergenceTest : public ::testing::TestWithParam<SessionKind>
{ };

TEST_P(SequenceConvergenceTest, TextRuns)
{
    for (unsigned seed = 1; seed <= 400; ++seed) {
        runSession<Chars>(seed, GetParam().exchange);
        // A failed ASSERT only leaves runSession(), so without this check the remaining seeds
        // would run too.
        if (HasFatalFailure())
            return;
    }
}

// Values of type int take one element each, in contrast to the text runs of up to three letters.
TEST_P(SequenceConvergenceTest, WholeItems)
{
    for (unsigned seed = 1; seed <= 400; ++seed) {
        runSession<int>(seed, GetParam().exchange);
        if (HasFatalFailure())
            return;
    }
}

// The last argument supplies the suffix of the test names, which must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Exchanges, SequenceConvergenceTest,
                         ::testing::Values(SessionKind {"ItemByItem", Exchange::ItemByItem},
                                           SessionKind {"WholeSequences",
                                                        Exchange::WholeSequences}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
