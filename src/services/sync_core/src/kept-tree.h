#pragma once

// The tree file of the last batch that wrote one, held by the engine in the form that reading
// the file gives, so that the next batch, of the same sync or of a later one of this run,
// starts from it without reading and parsing the whole file again. It serves only while the
// file is the one written: a file that anything else replaced, changed or removed is read
// again. A batch takes it over, so a batch that fails before it saves leaves nothing kept and
// the next one reads the file, which still holds the last saved state. What the save left of
// the file (the tree's stamp, the journal's size) stays known while the tree taken is the
// batch's: its save may append to that journal.

#include "sync_core/state-tree.h"

#include "filesystem/file-system.h"

#include <QString>

#include <optional>
#include <utility>

namespace qzsync {

class KeptTree
{
public:
    // The tree was just written to the file at the path (and its journal); it is kept in its
    // read-back form.
    void keep(const QString &path, StateTree tree, const SavedTreeFile &saved);
    // The kept tree when it is still the one of the file at the path, for that user.
    std::optional<StateTree> take(const QString &path, const QString &userId);
    const StateTree *tree() const { return m_tree ? &*m_tree : nullptr; }
    // The file as the save of the tree last taken left it; none after a take that found none.
    const SavedTreeFile *basis() const { return m_basis ? &*m_basis : nullptr; }
    // The entries that the kept tree's file does not hold, as the batch left them: the memory
    // of nodes that the next batch of the sync makes again (the documents still to come, as
    // the cloud's root lists them), reset there before use. Any file may take them.
    RootNode::Entries takeSpares() { return std::exchange(m_spares, {}); }
    void dropSpares() { m_spares.clear(); }
    // The documents still to come that the batch held out of its tree, as the save left them
    // (RootNode::waiting): only for the batch that takes the tree, and only while the tree is
    // the one of the file.
    WaitingEntries takeWaiting() { return std::exchange(m_waiting, {}); }

private:
    QString m_path;
    FileSystem::FileInfo m_file;
    FileSystem::FileInfo m_journal;
    SavedTreeFile m_saved;
    std::optional<StateTree> m_tree;
    std::optional<SavedTreeFile> m_basis;
    RootNode::Entries m_spares;
    WaitingEntries m_waiting;
};

} // namespace qzsync
