#include "sceneview/scenecontroller.h"

#include "pagetextrelay.h"
#include "sceneposter.h"

#include "scene/model/foreignbackground.h"
#include "scene/model/scene.h"
#include "scene/text/scenetextitem.h"

#include <QAccessible>

namespace {

// What the page shows as text: the printed text of its document page, then the text typed on
// it, each as its lines run.
QString pageTextOf(const Scene &scene)
{
    QString text;
    if (const scene::IForeignLayer *printed = scene.foreignLayer()) {
        for (const Glyph &glyph : printed->glyphs())
            text += glyph.character;
    }
    const std::shared_ptr<SceneTextItem> &typed = scene.rootText();
    if (typed && scene.rootDocumentVisible() && typed->length() > 0) {
        if (!text.isEmpty() && !text.endsWith(u'\n'))
            text += u'\n';
        text += typed->textAt(0, typed->length());
    }
    return text.trimmed();
}

} // namespace

void SceneController::readPageText()
{
    // Read on every change of the typed text: only while something reads the accessibility
    // tree, which asks the page's text again as it is told of the page.
    if (!QAccessible::isActive())
        return;
    const std::shared_ptr<PageTextRelay> relay = PageTextRelay::make();
    connect(relay.get(), &PageTextRelay::read, this, &SceneController::pageTextRead);
    m_poster->postCallback([relay](Scene *scene) {
        if (scene)
            Q_EMIT relay->read(pageTextOf(*scene));
        return false;
    });
}
