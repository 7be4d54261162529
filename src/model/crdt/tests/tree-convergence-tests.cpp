#include "tree-test-support.h"

#include "crdt/tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using crdt::Id;
using crdt::Tree;

// One device: its tree, the highest counter it has seen (its next local id goes above it,
// as the scene tree's counter does) and the records of others still on their way to it.
struct TreeReplica
{
    TreeReplica(std::uint16_t author, const crdt::UuidIndexMap &authors)
        : author(author), tree(authors)
    {
        tree.setAuthor(author);
    }

    std::uint16_t author;
    Tree tree;
    std::uint64_t counter = 10;
    std::vector<Tree::Move> inbox;
};

std::vector<Id> treeNodesInOrder(const Tree &tree)
{
    std::vector<Id> nodes;
    for (const auto &entry : tree.parents())
        nodes.push_back(entry.first);
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

// A local change as a user would make it: a new node, a move (which may close a cycle with
// a concurrent move elsewhere, or even locally) or a deletion; deleted nodes may be moved
// back. Few nodes, so that crossed moves are common.
Tree::Move makeLocalTreeChange(TreeReplica &replica, std::mt19937 &random)
{
    const Id id(replica.author, ++replica.counter);
    const std::vector<Id> nodes = treeNodesInOrder(replica.tree);
    std::vector<Id> parents = nodes;
    parents.push_back(treetest::root);
    const auto pick = [&](const std::vector<Id> &from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    const int kind = std::uniform_int_distribution<int>(0, 99)(random);
    if (nodes.size() < 2 || (kind < 25 && nodes.size() < 8))
        return replica.tree.add(id, 0, 0, pick(parents));
    const Id node = pick(nodes);
    if (kind < 80) {
        Id parent = pick(parents);
        while (parent == node)
            parent = pick(parents);
        return replica.tree.move(id, node, 0, 0, parent);
    }
    return replica.tree.remove(id, node);
}

void deliverTreeRecord(TreeReplica &replica, std::mt19937 &random)
{
    const std::size_t at
        = std::uniform_int_distribution<std::size_t>(0, replica.inbox.size() - 1)(random);
    const Tree::Move record = replica.inbox[at];
    replica.inbox.erase(replica.inbox.begin() + static_cast<std::ptrdiff_t>(at));
    replica.counter = std::max(replica.counter, record.id.counter());
    replica.tree.integrate(record);
}

// Three devices change one tree and receive each other's records in random order, records
// arriving late as often as not. All of them, a tree that applies every record in record
// order, and a tree that merges the three logs must end equal.
TEST(TreeConvergenceTest, ReplicasAgreeWhateverTheArrivalOrder)
{
    const crdt::UuidIndexMap authors = treetest::threeAuthors();
    for (unsigned seed = 1; seed <= 400; ++seed) {
        std::mt19937 random(seed);
        std::vector<TreeReplica> replicas;
        for (std::uint16_t author = 1; author <= 3; ++author)
            replicas.emplace_back(author, authors);
        std::vector<Tree::Move> all;

        for (int step = 0; step < 120; ++step) {
            TreeReplica &replica
                = replicas[std::uniform_int_distribution<std::size_t>(0, 2)(random)];
            if (!replica.inbox.empty() && std::bernoulli_distribution(0.5)(random)) {
                deliverTreeRecord(replica, random);
                continue;
            }
            const Tree::Move record = makeLocalTreeChange(replica, random);
            all.push_back(record);
            for (TreeReplica &other : replicas) {
                if (&other != &replica)
                    other.inbox.push_back(record);
            }
        }

        Tree merged = replicas[0].tree;
        merged.merge(replicas[1].tree.log());
        merged.merge(replicas[2].tree.log());

        for (TreeReplica &replica : replicas) {
            while (!replica.inbox.empty())
                deliverTreeRecord(replica, random);
        }

        std::sort(all.begin(), all.end(), [&](const Tree::Move &a, const Tree::Move &b) {
            return crdt::idLessAuthorDescending(a.id, b.id, authors);
        });
        Tree reference(authors);
        for (const Tree::Move &record : all)
            reference.integrate(record);

        bool agree = reference == merged;
        for (const TreeReplica &replica : replicas)
            agree = agree && replica.tree == reference;
        if (!agree) {
            ADD_FAILURE() << "seed " << seed
                          << "\n reference: " << treetest::describeParents(reference)
                          << "\n merged:    " << treetest::describeParents(merged)
                          << "\n replica 1: " << treetest::describeParents(replicas[0].tree)
                          << "\n replica 2: " << treetest::describeParents(replicas[1].tree)
                          << "\n replica 3: " << treetest::describeParents(replicas[2].tree);
            break;
        }
    }
}

} // namespace
