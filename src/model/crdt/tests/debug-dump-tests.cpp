/*
 * Checks the lines that dumpSequence logs: a rule, the item count, the items in sequence order and
 * a closing rule.
 */
#include "crdt/debug-dump.h"

#include "text-test-support.h"

#include <gtest/gtest.h>

namespace {

TEST(CrdtDebugDumpTest, WritesEveryItemBetweenRules)
{
    texttest::Replica r;
    r.insert("ab", 0);
    // The bold markers 1:3 and 1:4 go around the first character and cut the run 1:1-1:2 in two,
    // which makes four items.
    r.doc.formatRange(0, 1, crdt::TextStyle::Bold, r.generator(), 0);
    QLoggingCategory::setFilterRules("default.debug=true");
    texttest::LogCapture log;
    scene::debug::dumpSequence(r.doc.sequence());
    QLoggingCategory::setFilterRules("default.debug=false");
    EXPECT_EQ(
        log.lines(),
        (QStringList {"    -----------", "    Sequence: 4", "    -Item(1:3-1:3,L=0:0,R=1:1,D=0)",
                      "    -Item(1:1-1:1,L=0:0,R=0:0,D=0)", "    -Item(1:4-1:4,L=1:1,R=1:2,D=0)",
                      "    -Item(1:2-1:2,L=1:1,R=0:0,D=0)", "    -----------"}));
}

} // namespace
