// Images and copied items onto the page: into the page text at the cursor, or as a free
// item of the current layer; and snippets cut out of the page along a lasso. Images are
// deep-copied on the GUI thread: the worker never reads the caller's image.

#include "sceneview/scenecontroller.h"

#include "penhelpers.h"
#include "scenecontroller-log.h"
#include "snippet.h"
#include "texthelpers.h"

#include "scene/editing/sceneparticipant.h"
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

bool insertImageItemAt(Scene *scene, const QImage &image, const QPointF &position)
{
    SceneItemPtr item = SceneController::createPersistedSceneImageItem(scene, image);
    if (!item)
        return false;
    return scene::itemselection::addAndSelectLines(scene, scene->currentLayer(), position, {item});
}

} // namespace

std::shared_ptr<SceneImageItem> SceneController::createPersistedSceneImageItem(Scene *scene,
                                                                               const QImage &image)
{
    SceneParticipant *participant = scene ? scene->participant() : nullptr;
    if (!participant || image.isNull())
        return {};
    const SceneParticipant::PersistedImage persisted = participant->persistImage(image);
    if (const auto *error = std::get_if<QString>(&persisted)) {
        LOG_WARNING(lcSceneController, "failed to persist image resource: {}", *error);
        return {};
    }
    const auto &[id, size] = std::get<std::pair<QUuid, QSize>>(persisted);
    const auto [imageStamp, boundsStamp] = scene->tree().nextIds(2);
    ImageBounds bounds;
    bounds.rect = QRectF(-size.width() / 2.0, -size.height() / 2.0, size.width(), size.height());
    return std::make_shared<SceneImageItem>(crdt::LwwRegister<QUuid> {id, imageStamp}, bounds,
                                            boundsStamp);
}

void SceneController::insertImageAsSceneItem(const QImage &image)
{
    if (image.isNull())
        return;
    const QImage copy = image.copy();
    const std::weak_ptr<SceneController> controller = weak_from_this();
    postCallback([copy, controller](Scene *scene) {
        const std::shared_ptr<SceneTextItem> text = scene->rootText();
        SceneParticipant *participant = scene->participant();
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
        participant->insertImage(*text, index, id, size, crdt::Id(), scale, spaceAboveItem,
                                 spaceBelowItem);
        // The page may have been released meanwhile; then nobody waits for the signal.
        if (const std::shared_ptr<SceneController> alive = controller.lock())
            Q_EMIT alive->imagePasted();
        return true;
    });
}

void SceneController::insertImageFileAsSceneItem(const QUrl &fileUrl, const QPointF &scenePosition)
{
    if (!fileUrl.isLocalFile())
        return;
    const QString path = fileUrl.toLocalFile();
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        LOG_DEBUG(lcSceneController, "Failed to load image from: {} error: {}", path,
                  reader.errorString());
        return;
    }
    postCallback([image, scenePosition](Scene *scene) {
        return insertImageItemAt(scene, image, scenePosition);
    });
}

void SceneController::pasteClipboardContentAsFloatingSceneImage(const SceneClipboardText &content,
                                                                const QPointF &scenePosition)
{
    if (content.image.isNull() || !content.text.isEmpty() || !content.container.paragraphs.empty())
        return;
    const QImage copy = content.image.copy();
    postCallback([copy, scenePosition](Scene *scene) {
        return insertImageItemAt(scene, copy, scenePosition);
    });
}

void SceneController::insertItemsAtCursorPosition(const QList<SceneItemPtr> &items)
{
    if (items.isEmpty())
        return;
    postCallback([items](Scene *scene) {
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
            const QPointF shift(-united.center().x(), 0);
            for (const SceneItemPtr &item : std::as_const(copies))
                item->translate(shift);
        }
        if (copies.first()->type() == SceneItem::Image) {
            auto *image = static_cast<SceneImageItem *>(copies.first().get());
            const double width = image->bounds.transform.mapRect(image->bounds.rect).width();
            const double scale
                = scenetext::fitScale(width, scenetext::rootTextWidthOrDefault(scene));
            if (!scenepen::isUnitScale(scale))
                image->bounds.transform *= QTransform::fromScale(scale, scale);
        }
        participant->addItemsAtCursor(*text, index, copies, scene->layerIdAt(scene->currentLayer()),
                                      spaceAboveItem, spaceBelowItem);
        return true;
    });
}

void SceneController::createImageSnippetFromStroke(const Line &stroke, double scaleFactor)
{
    const QRectF area = stroke.boundingRect().normalized();
    auto bridge = std::make_shared<SnippetBridge>();
    connect(bridge.get(), &SnippetBridge::snippetReady, this, &SceneController::snippetCopied,
            Qt::QueuedConnection);
    const QPointer<DocumentWorker> worker = this->worker();
    const QString pageId = this->pageId();
    postCallback([worker, pageId, stroke, area, bridge, scaleFactor](Scene *scene) {
        const QImage rendered = snippet::renderSceneArea(scene, area.toAlignedRect());
        const QImage cut = snippet::cutOut(rendered, stroke, area.topLeft());
        if (cut.isNull() || !worker)
            return false;
        (void)scene::itemselection::clearSelection(scene);
        worker->requestThreadSceneCallback(pageId, [bridge, scaleFactor, cut](Scene *next) {
            std::shared_ptr<SceneImageItem> item = createPersistedSceneImageItem(next, cut);
            if (!item)
                return false;
            item->setScene(next);
            const QList<SceneItemPtr> clones = scenepen::preparedCopies({item}, 1.0);
            const SceneItemPtr clone = clones.value(0);
            if (clone && clone->type() == SceneItem::Image) {
                auto *image = static_cast<SceneImageItem *>(clone.get());
                image->bounds.transform *= QTransform::fromScale(scaleFactor, scaleFactor);
                Q_EMIT bridge->snippetReady({clone});
            }
            return false;
        });
        return false;
    });
}
