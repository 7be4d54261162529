#pragma once

// Page access for renderers and callbacks that work on several pages of one document.

#include "worker/page/page.h"

#include <QHash>
#include <QString>

class DocumentRenderer;

class SceneProvider
{
public:
    virtual ~SceneProvider() = default;
    virtual bool isNotebookPage(const QString &pageId) = 0;
    // The page locked and loaded; empty when it is absent or cannot be loaded.
    virtual LockedPage lockedPage(const QString &pageId) = 0;
    virtual DocumentRenderer *documentRenderer() = 0;
    // The backing document's page of a page index; the index itself without one.
    virtual int documentPageIndex(int index) = 0;
    virtual QHash<int, int> documentPageIndexes() = 0;
};
