#pragma once

// Why a document cannot be shown now, and whether the cloud archived it: an archived document
// reports the archive as its load error until it comes back.

#include "entry/documentio.h"

class DocumentLoadState
{
public:
    using LoadError = DocumentIO::LoadErrorType;

    struct Changes
    {
        bool archived = false;
        bool loadError = false;
    };

    LoadError loadError() const { return m_loadError; }
    bool failed() const { return m_loadError != LoadError::None; }
    bool archived() const { return m_archived; }

    // Whether it changed.
    bool setLoadError(LoadError error);
    // Coming back clears only the archive's error.
    Changes setArchived(bool archived);

private:
    LoadError m_loadError = LoadError::None;
    bool m_archived = false;
};
