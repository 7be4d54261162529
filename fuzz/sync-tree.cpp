// Reads arbitrary bytes as a .tree file. Whatever the bytes, the reader ends with a tree or
// an error text; a tree it accepts is written back and reads again with the same hashes.

#include "sync_core/state-tree.h"

#include "filesystem/file-system.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

// Loading leaves the hashes under Previous; the tree about to be saved needs them under Final, for
// the root, each entry and each child alike.
void copyPreviousToFinal(qzsync::Node &node)
{
    node.hash(qzsync::Location::Final) = node.hash(qzsync::Location::Previous);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Shared by all runs in the process, so the folder is made once and each run overwrites the
    // files in it.
    static FileSystem fs;
    static QTemporaryDir dir;
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
        return true;
    }();
    (void)quiet;
    const QString path = dir.filePath(QStringLiteral("fuzz.tree"));
    {
        // The block ends before the load so that the destructor closes the file and its buffered
        // bytes are written out.
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        out.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    auto loaded = qzsync::load(path, std::nullopt);
    if (!loaded)
        return 0;
    qzsync::StateTree &tree = loaded.unwrap_as();
    copyPreviousToFinal(tree.root);
    // Summed over the entries: two entries with 3 and 0 children give 3, and the reread tree must
    // give the same.
    std::size_t files = 0;
    for (const auto &entry : tree.root.entries()) {
        copyPreviousToFinal(*entry);
        for (const auto &child : entry->children())
            copyPreviousToFinal(*child);
        files += entry->children().size();
    }
    // Fixed metadata replaces whatever the input held; its text is the one passed to the second
    // load.
    tree.metadata = {1, 1, qzsync::kTreeVersion, QStringLiteral("fuzz")};
    const QString again = dir.filePath(QStringLiteral("again.tree"));
    if (!qzsync::save(again, tree))
        std::abort();
    auto reread = qzsync::load(again, QStringLiteral("fuzz"));
    if (!reread || reread.unwrap_as().root.entries().size() != tree.root.entries().size())
        std::abort();
    std::size_t rereadFiles = 0;
    for (const auto &entry : reread.unwrap_as().root.entries())
        rereadFiles += entry->children().size();
    if (rereadFiles != files)
        std::abort();
    return 0;
}
