/*
 * Keeps the set of selected entry ids, with a stack of set-aside selections behind it, newest
 * first. Edits to the set go through updateSelection, which looks the ids up in the library,
 * derives the summary flags and then signals. push and pop move a whole selection to the stack and
 * back.
 */
#include "library/documentselection.h"

#include "library/library.h"

namespace pefm::libs::library {

DocumentSelection::DocumentSelection(Library *library) : m_library(library) { }

DocumentSelection::~DocumentSelection() = default;

QList<entry::Id> DocumentSelection::ids() const
{
    return QList<entry::Id>(m_selected.begin(), m_selected.end());
}

entry::Id DocumentSelection::stash() const
{
    // The live selection wins; otherwise the newest stacked one supplies the id, and with neither
    // the result is a default-made id.
    if (!m_selected.isEmpty())
        return *m_selected.begin();
    if (!m_stash.isEmpty() && !m_stash.front().isEmpty())
        return *m_stash.front().begin();
    return {};
}

void DocumentSelection::add(entry::Id id)
{
    m_selected.insert(id);
    updateSelection();
}

void DocumentSelection::add(QList<entry::Id> ids)
{
    // Inserting the whole list first gives one recount and one signal per call, not one per id.
    // Duplicates collapse in the set.
    for (const entry::Id &id : ids)
        m_selected.insert(id);
    updateSelection();
}

void DocumentSelection::replace(QStringList ids)
{
    m_selected.clear();
    for (const QString &id : ids)
        m_selected.insert(entry::Id(id));
    updateSelection();
}

void DocumentSelection::remove(entry::Id id)
{
    m_selected.remove(id);
    updateSelection();
}

void DocumentSelection::toggle(entry::Id id)
{
    if (m_selected.contains(id))
        remove(id);
    else
        add(id);
}

void DocumentSelection::clear()
{
    m_selected.clear();
    Q_EMIT selectionChanged();
}

void DocumentSelection::reset()
{
    m_stash.clear();
    clear();
}

void DocumentSelection::push()
{
    if (m_selected.isEmpty())
        return;
    m_stash.prepend(m_selected);
    clear();
}

void DocumentSelection::pop()
{
    // A stacked selection never overwrites a live one: with A pushed and B then selected, this
    // does nothing until B is cleared.
    if (!m_selected.isEmpty() || m_stash.isEmpty())
        return;
    m_selected = m_stash.takeFirst();
    updateSelection();
}

void DocumentSelection::updateSelection()
{
    m_includesDownloading = false;
    m_includesExporting = false;
    m_includesFolders = false;
    // Starts true because one unpinned entry is enough to refute it, while the flags around it
    // need one match to become true.
    m_includesOnlyPinned = true;
    m_includesDocuments = false;
    for (const entry::Id &id : std::as_const(m_selected)) {
        const std::shared_ptr<Entry> entry = m_library->entry(id);
        // An id the library no longer resolves stays selected but has no say in the flags.
        if (!entry)
            continue;
        if (entry->isDownloading())
            m_includesDownloading = true;
        if (entry->isExporting())
            m_includesExporting = true;
        if (entry->type() == Entry::Type::Collection)
            m_includesFolders = true;
        if (entry->type() == Entry::Type::Document)
            m_includesDocuments = true;
        if (!entry->isPinned())
            m_includesOnlyPinned = false;
    }
    Q_EMIT selectionChanged();
}

void DocumentSelection::shareSelected(QString email, QString format)
{
    // ids() builds a separate list, so clearing the selection afterwards leaves the request's ids
    // intact.
    Q_EMIT requestShareSelected(ids(), email, format);
    clear();
}

} // namespace pefm::libs::library
