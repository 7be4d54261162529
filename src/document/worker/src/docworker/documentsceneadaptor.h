#pragma once

// The backing document's page behind a page scene, drawn through the worker's renderer.

#include "worker/documentworker.h"

#include "scene/model/foreignbackground.h"

#include <QPointer>

#include <optional>

class DocumentSceneAdaptor : public scene::IForeignLayer
{
public:
    DocumentSceneAdaptor(DocumentWorker *worker, int documentPage, bool extractUrls);

    QSizeF size() const override;
    QList<SceneLink> links() const override;
    SceneLink resolveLink(const SceneLink &link) const override;
    QList<Glyph> glyphs() const override;
    QList<QRectF> pictures() const override;
    QImage render(const scene::ForeignLayerRenderRequest &request) const override;

    // "qzinternal://index=<n>".
    static bool isInternalLink(const SceneLink &link);
    static int internalLinkIndex(const SceneLink &link);

private:
    // The worker's renderer while the guard holds the document lock; null without one.
    struct LockedRenderer
    {
        explicit LockedRenderer(DocumentWorker *worker);
        std::optional<DocumentWorker::DocumentLockGuard> guard;
        DocumentRenderer *renderer = nullptr;
    };

    QPointer<DocumentWorker> m_worker;
    int m_documentPage;
    bool m_extractUrls;
};
