/*
 * Turns images and copied items into content of the page, in steps posted to the worker's scene.
 * Each path first stores the image through the scene's participant, then places it either in the
 * page text at the insertion index or as a selected item on the current layer. Snippets need two
 * posted steps: one renders and cuts the area, the next makes an item of it and announces a scaled
 * copy without adding it to the page. When a step fails, the callback returns false and the caller
 * isn't told.
 */
#include "sceneimages.h"

#include "penhelpers.h"
#include "scenecontroller-log.h"
#include "sceneposter.h"
#include "snippet.h"
#include "texthelpers.h"

#include "scene/editing/sceneparticipant.h"
#include "scene/model/scene.h"
#include "scene/model/sceneitem-image.h"
#include "scene/selection/itemselection.h"
#include "scene/text/scenetextitem.h"

#include "shared/log.h"

#include <QImageReader>
#include <QUrl>

#include <variant>

namespace {

// The space kept free above and below an item placed in the page text.
constexpr double spaceAboveItem = 50.0;
constexpr double spaceBelowItem = 38.0;

// Returns false when the image can't be stored; otherwise the result is that of adding and
// selecting the item.
bool insertImageItemAt(Scene *scene, const QImage &image, const QPointF &position)
{
    SceneItemPtr item = SceneImages::createPersistedItem(scene, image);
    if (!item)
        return false;
    return scene::itemselection::addAndSelectLines(scene, scene->currentLayer(), position, {item});
}

} // namespace

SceneImages::SceneImages(const ScenePoster &poster) : m_poster(poster) { }

std::shared_ptr<SceneImageItem> SceneImages::createPersistedItem(Scene *scene, const QImage &image)
{
    // A null scene gives a null participant, so the one test below covers both cases.
    SceneParticipant *participant = scene ? scene->participant() : nullptr;
    if (!participant || image.isNull())
        return {};
    const SceneParticipant::PersistedImage persisted = participant->persistImage(image);
    // The result holds either an error text or an id with a size. With the error case left here,
    // the std::get below can't throw.
    if (const auto *error = std::get_if<QString>(&persisted)) {
        LOG_WARNING(lcSceneController, "failed to persist image resource: {}", *error);
        return {};
    }
    const auto &[id, size] = std::get<std::pair<QUuid, QSize>>(persisted);
    // Two stamps because the image id and the bounds are separate registers, each carrying its
    // own.
    const auto [imageStamp, boundsStamp] = scene->tree().nextIds(2);
    ImageBounds bounds;
    // Half the size to each side of the origin: 200 by 100 gives the rectangle from (-100, -50) to
    // (100, 50). Dividing by 2.0 keeps the half pixel of odd sizes, so a width of 101 starts at
    // -50.5.
    bounds.rect = QRectF(-size.width() / 2.0, -size.height() / 2.0, size.width(), size.height());
    return std::make_shared<SceneImageItem>(crdt::LwwRegister<QUuid> {id, imageStamp}, bounds,
                                            boundsStamp);
}

void SceneImages::insertIntoText(const QImage &image, std::function<void()> pasted)
{
    if (image.isNull())
        return;
    // Capturing the QImage alone would only share its pixels, and an image laid over an outside
    // buffer would still point into that buffer when the callback runs.
    const QImage copy = image.copy();
    m_poster.postCallback([copy, pasted](Scene *scene) {
        const std::shared_ptr<SceneTextItem> text = scene->rootText();
        SceneParticipant *participant = scene->participant();
        // Tested before the image is stored, so a page without text gets no resource that nothing
        // refers to.
        if (!text || !participant)
            return false;
        const SceneParticipant::PersistedImage persisted = participant->persistImage(copy);
        if (const auto *error = std::get_if<QString>(&persisted)) {
            LOG_WARNING(lcSceneController, "failed to persist image resource: {}", *error);
            return false;
        }
        const auto &[id, size] = std::get<std::pair<QUuid, QSize>>(persisted);
        const int index = scenetext::textInsertionIndex(*participant, *text);
        const double scale
            = scenetext::fitScale(size.width(), scenetext::rootTextWidthOrDefault(scene));
        // The size goes in as stored, with the scale beside it; multiplying the size as well would
        // apply the scale twice.
        participant->insertImage(*text, index, id, size, crdt::Id(), scale, spaceAboveItem,
                                 spaceBelowItem);
        // Reached only after the insertion, so a caller that gets no call can't tell a failure
        // from a job still waiting. An empty function is allowed.
        if (pasted)
            pasted();
        return true;
    });
}

void SceneImages::insertFile(const QUrl &fileUrl, const QPointF &scenePosition)
{
    if (!fileUrl.isLocalFile())
        return;
    const QString path = fileUrl.toLocalFile();
    QImageReader reader(path);
    // Applies the orientation stored in the file; without it a photo taken with the camera turned
    // would lie on its side.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        LOG_DEBUG(lcSceneController, "Failed to load image from: {} error: {}", path,
                  reader.errorString());
        return;
    }
    // No deep copy is needed: the reader made this image here, and the closure's shared reference
    // keeps its pixels alive.
    m_poster.postCallback([image, scenePosition](Scene *scene) {
        return insertImageItemAt(scene, image, scenePosition);
    });
}

void SceneImages::insertFloating(const SceneClipboardText &content, const QPointF &scenePosition)
{
    // Only a bare image is taken. Content that also carries text or paragraphs is left alone.
    if (content.image.isNull() || !content.text.isEmpty() || !content.container.paragraphs.empty())
        return;
    const QImage copy = content.image.copy();
    m_poster.postCallback([copy, scenePosition](Scene *scene) {
        return insertImageItemAt(scene, copy, scenePosition);
    });
}

void SceneImages::insertItemsAtCursor(const QList<SceneItemPtr> &items)
{
    if (items.isEmpty())
        return;
    m_poster.postCallback([items](Scene *scene) {
        // The steps below move and scale these copies, so the caller's items keep their place and
        // size.
        QList<SceneItemPtr> copies = scenepen::preparedCopies(items, 1.0);
        copies = scene::itemselection::persistInsertedImages(scene, copies);
        const std::shared_ptr<SceneTextItem> text = scene->rootText();
        SceneParticipant *participant = scene->participant();
        if (copies.isEmpty() || !text || !participant)
            return false;
        const int index = scenetext::textInsertionIndex(*participant, *text);
        QRectF united;
        for (const SceneItemPtr &item : std::as_const(copies))
            united = united.united(item->boundingRect());
        // Centred on the text column's axis.
        if (!united.isEmpty() && united.center().x() != 0) {
            // One shift for all the items keeps their arrangement. Items spanning x from 100 to
            // 300 have their centre at 200 and move by -200, to lie from -100 to 100; y is
            // unchanged.
            const QPointF shift(-united.center().x(), 0);
            for (const SceneItemPtr &item : std::as_const(copies))
                item->translate(shift);
        }
        if (copies.first()->type() == SceneItem::Image) {
            auto *image = static_cast<SceneImageItem *>(copies.first().get());
            // Measured through the transform, so earlier scaling counts: a rectangle 400 wide
            // under a scale of 0.5 is fitted as 200.
            const double width = image->bounds.transform.mapRect(image->bounds.rect).width();
            const double scale
                = scenetext::fitScale(width, scenetext::rootTextWidthOrDefault(scene));
            // The scale is applied after the existing transform, hence about the scene's origin.
            // An image already centred on x = 0 stays centred.
            if (!scenepen::isUnitScale(scale))
                image->bounds.transform *= QTransform::fromScale(scale, scale);
        }
        participant->addItemsAtCursor(*text, index, copies, scene->layerIdAt(scene->currentLayer()),
                                      spaceAboveItem, spaceBelowItem);
        return true;
    });
}

void SceneImages::createSnippet(const Line &stroke, double scaleFactor)
{
    const QRectF area = stroke.boundingRect().normalized();
    auto bridge = std::make_shared<SnippetBridge>();
    // The bridge's signal is emitted inside a worker callback, and the queued connection brings it
    // over to this object's thread. The closures hold the bridge and not this object, so if this
    // object is destroyed first the connection is gone and the signal reaches nobody.
    connect(bridge.get(), &SnippetBridge::snippetReady, this, &SceneImages::snippetCopied,
            Qt::QueuedConnection);
    // A QPointer turns null if the worker is destroyed, which the callback checks before asking it
    // for the second step.
    const QPointer<DocumentWorker> worker = m_poster.worker();
    const QString pageId = m_poster.pageId();
    m_poster.postCallback([worker, pageId, stroke, area, bridge, scaleFactor](Scene *scene) {
        // Rounds outwards to whole pixels: an area from x = 10.4 to 15.6 is rendered from 10 to
        // 16.
        const QImage rendered = snippet::renderSceneArea(scene, area.toAlignedRect());
        const QImage cut = snippet::cutOut(rendered, stroke, area.topLeft());
        // An empty cut ends the work before the selection is cleared, so the user keeps it.
        if (cut.isNull() || !worker)
            return false;
        (void)scene::itemselection::clearSelection(scene);
        worker->requestThreadSceneCallback(pageId, [bridge, scaleFactor, cut](Scene *next) {
            std::shared_ptr<SceneImageItem> item = createPersistedItem(next, cut);
            if (!item)
                return false;
            // Set by hand because the item is never added to the tree here.
            item->setScene(next);
            const QList<SceneItemPtr> clones = scenepen::preparedCopies({item}, 1.0);
            // value(0) gives a null pointer for an empty list, where indexing would be out of
            // range.
            const SceneItemPtr clone = clones.value(0);
            if (clone && clone->type() == SceneItem::Image) {
                auto *image = static_cast<SceneImageItem *>(clone.get());
                // The stored item is centred on the origin, so scaling about the origin leaves its
                // centre in place.
                image->bounds.transform *= QTransform::fromScale(scaleFactor, scaleFactor);
                Q_EMIT bridge->snippetReady({clone});
            }
            return false;
        });
        return false;
    });
}
