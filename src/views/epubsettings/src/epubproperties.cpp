/*
 * Reads the layout from the document, or from the settings when there is none, and sends edits to
 * the controller without changing any state here. The document's own signals then come back as
 * layoutPropertiesChanged, which tells readers to fetch the values again. An annotation request
 * picks the candidate pages on the calling thread, scans them in a callback handed to the document
 * worker, and brings the answer back through a relay object. A request counter drops answers that
 * a newer request has overtaken.
 */
#include "epubsettings/epubproperties.h"

#include "epub/epublanguage.h"
#include "epubsettings-log.h"

#include "worker/documentworker.h"
#include "worker/sceneprovider.h"

#include "filesystem/file-system.h"
#include "scene/model/scene.h"
#include "scene/model/sceneitem-line.h"
#include "scene/model/scenetree.h"
#include "scene/model/scenetreenode.h"
#include "scene/text/scenetextitem.h"
#include "shared/log.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

#include "entry/document.h"
#include "entry/qmldocumentwrapper.h"
#include "library/document-controller.h"

namespace pefm::libs::epub {

namespace {

// A click with the pen leaves a faint dot, too small to say which text it was beside and to be
// found and taken away again: it would keep the book's text size as it is for good. Its points
// lie within the pen's tremor of a pixel or so, which the view's smallest scale (a quarter of
// its usual one) makes about 2.5 scene units.
constexpr float kClickMarkExtent = 4.0f;

// Both sides must stay under the limit: points at x 200 and 202.5 on one height span 2.5 by 0 and
// make a mark, while a stroke spanning 10 by 2 is a drawing.
bool isClickMark(const SceneItem &item)
{
    if (item.type() != SceneItem::Line)
        return false;
    const Line &line = static_cast<const SceneLineItem &>(item).line;
    // A line without points draws nothing, so it must not count as a drawing.
    if (line.points.isEmpty())
        return true;
    const QRectF extent = line.pointsBoundingRect();
    return extent.width() < kClickMarkExtent && extent.height() < kClickMarkExtent;
}

// What Scene::hasContent tells, less the marks of clicks: the typed text, and every item that
// shows.
bool holdsDrawings(const Scene &scene)
{
    if (scene.rootText() && scene.rootText()->length() > 0)
        return true;
    // A group shows its children, which their own nodes' turns look at.
    const auto drawnIn = [](const SceneTreeNode &node) {
        const QList<SceneItemPtr> items = node.items();
        return std::any_of(items.begin(), items.end(), [](const SceneItemPtr &item) {
            return item->type() != SceneItem::Group && !isClickMark(*item)
                && !item->boundingRect().isNull();
        });
    };
    const SceneTree::NodePtr root = scene.tree().rootNode();
    // The root's own items are looked at first; the traversal runs only when they hold no drawing.
    bool found = drawnIn(*root);
    if (!found)
        root->traverse(
            [&](const SceneTreeNode::NodePtr &node, int) {
                // Each node overwrites the result of the one before, which works only because a
                // hit stops the traversal at once.
                found = drawnIn(*node);
                return found ? SceneTreeNode::TraverseReturn::Stop
                             : SceneTreeNode::TraverseReturn::Continue;
            },
            -1);
    return found;
}

} // namespace

EpubProperties::EpubProperties(QObject *parent) : QObject(parent) { }

EpubProperties::~EpubProperties() = default;

void EpubProperties::setDocument(QmlDocumentWrapper *wrapper)
{
    if (wrapper == m_wrapper)
        return;
    // Must come before m_document is replaced, or changes of the old document would go on being
    // announced here.
    if (m_document)
        disconnect(m_document.get(), nullptr, this, nullptr);
    m_wrapper = wrapper;
    // The shared pointer keeps the document alive while it is set; the wrapper is a plain pointer
    // that this object does not own.
    m_document = wrapper ? wrapper->document() : nullptr;
    if (m_document) {
        connect(m_document.get(), &Document::epubLayoutChanged, this,
                &EpubProperties::layoutPropertiesChanged);
        // The language is part of the metadata, so layoutDirection may change with it.
        connect(m_document.get(), &Document::documentMetadataChanged, this,
                &EpubProperties::layoutPropertiesChanged);
    }
    Q_EMIT documentChanged();
    Q_EMIT layoutPropertiesChanged();
}

pefm::libs::library::DocumentController *EpubProperties::documentController() const
{
    return m_controller.data();
}

void EpubProperties::setDocumentController(pefm::libs::library::DocumentController *controller)
{
    if (controller == m_controller.data())
        return;
    m_controller = controller;
    Q_EMIT documentControllerChanged();
}

void EpubProperties::setSettings(EpubSettings *settings)
{
    if (settings == m_settings.data())
        return;
    m_settings = settings;
    Q_EMIT settingsChanged();
    Q_EMIT layoutPropertiesChanged();
}

entry::file::EpubLayout EpubProperties::currentLayout() const
{
    if (m_document)
        return m_document->epubLayout();
    // A QPointer reads as null once its object is destroyed, so settings that are gone lead to the
    // built-in layout below.
    if (m_settings)
        return m_settings->defaultLayout();
    return {};
}

qreal EpubProperties::margins() const
{
    // A stored layout may have no margins. The middle preset then stands in, 20 for presets of 10,
    // 20 and 30, or 125 without settings, so this can show a value that currentLayout does not
    // hold.
    if (m_document && m_document->epubLayout().margins)
        return *m_document->epubLayout().margins;
    return m_settings ? m_settings->defaultMargins() : 125;
}

Qt::LayoutDirection EpubProperties::layoutDirection() const
{
    if (!m_document)
        return Qt::LeftToRight;
    const QVariant language = m_document->documentMetadata().value(QStringLiteral("language"));
    // A language entry of another type counts as no text; without the type check the number 7
    // would be converted to a string and looked up as a language.
    const QString text = language.typeId() == QMetaType::QString ? language.toString() : QString();
    return isRightToLeftLanguage(text) ? Qt::RightToLeft : Qt::LeftToRight;
}

void EpubProperties::send(const entry::file::EpubLayout &layout) const
{
    // Checked here as well because reset calls this directly, not through changeLayout.
    if (!m_document || !m_controller)
        return;
    (void)m_controller->setTextFormat(m_document, layout);
}

template<typename Change>
void EpubProperties::changeLayout(Change change) const
{
    if (!m_document || !m_controller)
        return;
    // The change is made on a copy, so the document shows its old layout until the controller's
    // request takes effect. Margins that are absent stay absent when only the text scale changes.
    entry::file::EpubLayout layout = m_document->epubLayout();
    change(layout);
    send(layout);
}

void EpubProperties::setTextScale(qreal scale) const
{
    changeLayout([scale](entry::file::EpubLayout &layout) { layout.textScale = scale; });
}

void EpubProperties::setMargins(qreal margins) const
{
    changeLayout([margins](entry::file::EpubLayout &layout) { layout.margins = margins; });
}

void EpubProperties::setLineHeight(qreal height) const
{
    changeLayout([height](entry::file::EpubLayout &layout) { layout.lineHeight = height; });
}

void EpubProperties::setFontName(const QString &name) const
{
    // The name can be captured by reference because changeLayout runs the lambda before it
    // returns.
    changeLayout([&name](entry::file::EpubLayout &layout) { layout.fontName = name; });
}

void EpubProperties::resetFont() const
{
    changeLayout([](entry::file::EpubLayout &layout) { layout.fontName.clear(); });
}

void EpubProperties::setTextAlignment(Qt::Alignment alignment) const
{
    changeLayout(
        [alignment](entry::file::EpubLayout &layout) { layout.textAlignment = int(alignment); });
}

void EpubProperties::reset() const
{
    // Replaces the whole stored layout, not a single field; with settings present it stores their
    // default margins, otherwise it sends a default-constructed layout.
    send(m_settings ? m_settings->defaultLayout() : entry::file::EpubLayout());
}

void EpubProperties::requestAnnotationState()
{
    // Counted before any return, so an answer given at once also makes older pending requests
    // stale.
    const quint64 request = ++m_annotationRequestCount;
    if (!m_document) {
        Q_EMIT annotationStateChanged(false);
        return;
    }
    const DocumentWorkerPointer pointer
        = m_document->acquireDocumentWorker(Document::WorkerAcquireBehavior::ExistingOnly);
    auto *worker = dynamic_cast<DocumentWorker *>(pointer.get());
    if (!worker || !worker->isRunning()) {
        // Without a running worker the pages are not examined, so true here means that content
        // cannot be ruled out.
        Q_EMIT annotationStateChanged(true);
        return;
    }
    QStringList pageIds;
    FileSystem &fs = FileSystem::instance();
    // A page held by the view may carry a drawing that waits for its store: no file yet.
    for (int index = 0; index < m_document->count(); ++index) {
        const QString pageId = m_document->pageIdAt(index);
        if (fs.exists(m_document->pageLinesPath(pageId)) || worker->isPageCached(pageId))
            pageIds.append(pageId);
    }
    QElapsedTimer timer;
    timer.start();
    if (pageIds.isEmpty()) {
        LOG_DEBUG(lcEpubAnnotations, "hasAnnotations: false in 0 ms");
        if (m_annotationRequestCount == request)
            Q_EMIT annotationStateChanged(false);
        return;
    }
    // Deleted on its own thread whichever thread lets it go last.
    std::shared_ptr<AnnotationStateRelay> relay(
        new AnnotationStateRelay, [](AnnotationStateRelay *object) {
            if (object->thread() == QThread::currentThread())
                delete object;
            else
                object->deleteLater();
        });
    // The scan emits from the worker's side, and the queued connection runs this lambda on the
    // thread of this object, where the counter can be read without a lock. With this object as the
    // receiver, the connection ends when it is destroyed.
    connect(
        relay.get(), &AnnotationStateRelay::annotationStateChanged, this,
        [this, request](bool hasAnnotations) {
            if (m_annotationRequestCount == request)
                Q_EMIT annotationStateChanged(hasAnnotations);
        },
        Qt::QueuedConnection);
    (void)worker->requestThreadMultipleSceneCallback(
        [relay, pageIds, timer](SceneProvider *provider) {
            // Works only on the captured relay, page ids and timer, never on the EpubProperties
            // object, which may be gone by now.
            bool found = false;
            for (const QString &pageId : pageIds) {
                LockedPage locked = provider->lockedPage(pageId);
                // A page that cannot be locked is passed over and adds nothing to the answer.
                if (!locked)
                    continue;
                found = holdsDrawings(locked->scene());
                // The scene is used only while the lock is held, and the lock is released before
                // the next page is asked for, so the scan holds one page at a time.
                locked.unlock();
                if (found)
                    break;
            }
            LOG_DEBUG(lcEpubAnnotations, "hasAnnotations: {} in {} ms", found ? "true" : "false",
                      timer.nsecsElapsed() / 1000000);
            Q_EMIT relay->annotationStateChanged(found);
        });
}

} // namespace pefm::libs::epub
