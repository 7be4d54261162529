/*
 * Compares the text of tree dumps with literal strings, so a change in column width, separator or
 * indentation shows up here. The nodes are built in memory and handed straight to the dump
 * functions, and the tree state goes through fmt.
 */
#include "node-tree-dump.h"

#include "sync_core/entry-node.h"
#include "sync_core/root-node.h"
#include "tree-support.h"

#include <gtest/gtest.h>

namespace {

using qzsync::Location;

TEST(NodeTreeDump, linesKeepTheirColumnsAndIndentThePath)
{
    qzsync::RootNode root;
    EXPECT_EQ(qzsync::dumpNode(root, 0, 0),
              ": server   : local    : previous : final    :: chld :: markers\n"
              ":          :          :          :          ::    0 ::         :: .");
    qzsync::Node file("abc.pdf");
    // Eight bytes go in, but the dump shows just the first eight hex digits, 01234567, in the
    // local column.
    file.hash(Location::Local) = qzsync::NodeHash(QByteArray::fromHex("0123456789abcdef"), 1, 1);
    file.mark(qzsync::Marker::ForUpload);
    EXPECT_EQ(qzsync::dumpNode(file, 2, 0),
              ":          : 01234567 :          :          ::    0 :: ForUpload ::     abc.pdf");

    qzsync::EntryNode entry {entry::Id("doc")};
    entry.getOrCreateChild(QByteArrayView("doc.a"));
    entry.getOrCreateChild(QByteArrayView("doc.b"));
    const std::string text = qzsync::dumpEntry(entry);
    // Two breaks make three lines: the entry and its two children, with neither a header nor a
    // trailing newline.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    EXPECT_NE(text.find("::    2 ::"), std::string::npos);
    EXPECT_NE(text.find("    doc.b"), std::string::npos);
}

TEST(NodeTreeDump, theStatePrintsByTheEnumerationFormatter)
{
    EXPECT_EQ(fmt::format("{}", qzsync::TreeState::Resolved), "TreeState::Resolved");
    EXPECT_EQ(fmt::format("{:s}", qzsync::TreeState::Resolved), "Resolved");
    EXPECT_EQ(fmt::format("{:n}", qzsync::TreeState::Resolved), "3");
}

} // namespace
