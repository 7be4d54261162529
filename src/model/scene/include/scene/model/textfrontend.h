#pragma once

// What the areas below editing ask of the scene's text front end (SceneParticipant, which
// editing defines): an undone or redone text action puts the cursor back, the anchors
// commit the line feeds typed past the end of the text before they move handwriting, and
// items pasted from another page keep their pictures in this page's image table. The scene
// hands it out beside its helpers, so that those areas need not know the front end's class.

#include "crdt/id.h"

#include <QSize>
#include <QString>
#include <QUuid>

#include <utility>
#include <variant>

class QImage;

namespace scene {

class ITextFrontEnd
{
public:
    // The image id registered for a persisted image and the size it was kept at, or the
    // reason it could not be.
    using PersistedImage = std::variant<std::pair<QUuid, QSize>, QString>;

    virtual ~ITextFrontEnd() = default;

    // A negative pendingNewlines keeps the item's count.
    virtual void focus(crdt::Id item, int index, bool keepAnchor, bool force,
                       int pendingNewlines) = 0;
    virtual void setSelection(int from, int to) = 0;
    virtual int pendingNewlines() const = 0;
    // The paragraph style of the cursor's state follows the cursor's paragraph; always
    // announced.
    virtual void refreshParagraphStyle() = 0;
    virtual PersistedImage persistImage(const QImage &image) = 0;
};

} // namespace scene
