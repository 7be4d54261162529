/*
 * Builds the dump from the root down: printNodeTree starts with dumpNode's line for the root and
 * adds dumpEntry's block for each entry, which holds the entry's line and one for each of its
 * files. Only printNodeTree depends on the start-up switch; the other two build their text
 * whenever they are called.
 */
#include "node-tree-dump.h"

#include "sync-log.h"
#include "sync_core/entry-node.h"
#include "sync_core/root-node.h"

#include <QtGlobal>

namespace qzsync {
namespace {

constexpr int kHashColumnWidth = 8;

// Read once at start-up; the switch does not change while the program runs.
const bool s_dumpNodeTree = qEnvironmentVariableIsSet("DUMP_NODE_TREE");

std::string slotText(const Node &node, Location location)
{
    const NodeHash &slot = node.hash(location);
    // Eight hex digits show the first four bytes of the hash. An empty slot gives empty text,
    // which the column width pads to blanks.
    return slot.isEmpty() ? std::string() : slot.toHex().left(kHashColumnWidth).toStdString();
}

} // namespace

std::string dumpNode(const Node &node, int level, std::uint64_t childCount)
{
    std::string text;
    if (level == 0)
        text = fmt::format(": {1:{0}} : {2:{0}} : {3:{0}} : {4:{0}} :: chld :: markers\n",
                           kHashColumnWidth, "server", "local", "previous", "final");
    const std::string path = node.path().toStdString();
    // The path is right-aligned in a field wider than itself by two per level, which indents it:
    // an ASCII path of 10 characters at level 2 gets a width of 14, so four spaces come before it.
    text += fmt::format(": {1:{0}} : {2:{0}} : {3:{0}} : {4:{0}} :: {5:4} :: {6:7} :: {7:>{8}}",
                        kHashColumnWidth, slotText(node, Location::Server),
                        slotText(node, Location::Local), slotText(node, Location::Previous),
                        slotText(node, Location::Final), childCount, toReadable(node.markers()),
                        path, path.size() + 2 * static_cast<std::size_t>(level));
    return text;
}

std::string dumpEntry(const EntryNode &entry)
{
    std::string text = dumpNode(entry, 1, entry.children().size());
    // Files are the lowest level shown, so their child count is given as 0.
    for (const auto &child : entry.children())
        text = fmt::format("{}\n{}", text, dumpNode(*child, 2, 0));
    return text;
}

bool nodeTreeDumped()
{
    return s_dumpNodeTree;
}

void printNodeTree(TreeState state, const RootNode &root)
{
    // Leaves before the walk, so that no text is built for a tree nobody asked to see.
    if (!s_dumpNodeTree)
        return;
    std::string text = dumpNode(root, 0, root.entries().size());
    for (const auto &entry : root.entries())
        text = fmt::format("{}\n{}", text, dumpEntry(*entry));
    LOG_DEBUG(lcSynchronizer, "\n --- {0:s} tree:\n{1}\n --- end of {0:s} tree...", state, text);
}

} // namespace qzsync
