#pragma once

// Images and copied items onto the page: into the page text at the cursor, or as a free
// item of the current layer; and snippets cut out of the page along a lasso. Images are
// deep-copied on the GUI thread: the worker never reads the caller's image.

#include "scene/items/line.h"
#include "scene/items/sceneitem.h"
#include "scene/text/sceneclipboardtext.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QUrl>

#include <functional>
#include <memory>

class Scene;
class SceneImageItem;
class ScenePoster;

class SceneImages : public QObject
{
    Q_OBJECT

public:
    explicit SceneImages(const ScenePoster &poster);

    // Worker thread: the image stored as a resource of the scene and an item for it, centred
    // on the origin and in no tree; empty when it cannot be stored.
    static std::shared_ptr<SceneImageItem> createPersistedItem(Scene *scene, const QImage &image);

    // Into the page text at the cursor, fitted to the text's width. pasted runs on the worker
    // thread once the image is in; it must hold what it reports to only weakly.
    void insertIntoText(const QImage &image, std::function<void()> pasted);
    // As a free item of the current layer, centred on the scene position, and selected.
    void insertFile(const QUrl &fileUrl, const QPointF &scenePosition);
    void insertFloating(const SceneClipboardText &content, const QPointF &scenePosition);
    // Copies of the items into the page text at the cursor, centred on the column's axis.
    void insertItemsAtCursor(const QList<SceneItemPtr> &items);
    // What the lasso encloses, rendered, cut along it and scaled: announced as snippetCopied.
    void createSnippet(const Line &stroke, double scaleFactor);

Q_SIGNALS:
    void snippetCopied(QList<std::shared_ptr<SceneItem>> items);

private:
    const ScenePoster &m_poster;
};
