/*
 * Declares a scene layer that stands for one page of a worker's document and answers for its size,
 * links, glyphs and image.
 */
#pragma once

// The backing document's page behind a page scene, drawn through the worker's renderer.

#include "scene/foreignbackground.h"

#include <QPointer>

class DocumentWorker;

class DocumentSceneAdaptor : public scene::IForeignLayer
{
public:
    DocumentSceneAdaptor(DocumentWorker *worker, int documentPage, bool extractUrls);

    QSizeF size() const override;
    QList<SceneLink> links() const override;
    SceneLink resolveLink(const SceneLink &link) const override;
    QList<Glyph> glyphs() const override;
    QImage render(const scene::ForeignLayerRenderRequest &request) const override;

    // "qzinternal://index=<n>".
    static bool isInternalLink(const SceneLink &link);
    static int internalLinkIndex(const SceneLink &link);

private:
    // Becomes null when the worker is destroyed, so a layer that outlives its worker holds no
    // dangling pointer.
    QPointer<DocumentWorker> m_worker;
    int m_documentPage;
    bool m_extractUrls;
};
