/*
 * Ties the archived flag to the load error, so that both change together and the caller learns
 * which did.
 */
#include "document/documentloadstate.h"

bool DocumentLoadState::setLoadError(LoadError error)
{
    if (m_loadError == error)
        return false;
    m_loadError = error;
    return true;
}

DocumentLoadState::Changes DocumentLoadState::setArchived(bool archived)
{
    if (m_archived == archived)
        return {};
    m_archived = archived;
    Changes changes;
    changes.archived = true;
    // Replaces any error held before; that one does not return with the document.
    if (archived)
        changes.loadError = setLoadError(LoadError::CloudArchive);
    else if (m_loadError == LoadError::CloudArchive)
        changes.loadError = setLoadError(LoadError::None);
    return changes;
}
