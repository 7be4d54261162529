#pragma once

// The page settings that every author may change and that are merged between copies of a
// page, each a last-writer-wins register. A register whose timestamp counter is 0 was never
// written.

#include "crdt/id.h"
#include "crdt/lwwregister.h"
#include "crdt/uuidindexmap.h"

#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <vector>

struct SceneInfo
{
    // The default paper of the device, in scene units.
    static constexpr int defaultPaperWidth = 1404;
    static constexpr int defaultPaperHeight = 1872;

    explicit SceneInfo(const crdt::UuidIndexMap *authorTable) : authors(authorTable) { }

    // Resolves the registers' timestamps when they are merged.
    const crdt::UuidIndexMap *authors;
    // The id of the current layer node.
    crdt::LwwRegister<crdt::Id> currentLayer;
    // The page template is drawn.
    crdt::LwwRegister<bool> backgroundVisible {true, crdt::Id()};
    // The root text is drawn and counts in the visible bounds.
    crdt::LwwRegister<bool> rootDocumentVisible {true, crdt::Id()};
    // What the user has written beyond the page.
    crdt::LwwRegister<QRectF> extendedContentRect;
    // An empty size selects the default paper rects.
    crdt::LwwRegister<QSizeF> lwwPaperSizeF {QSizeF(defaultPaperWidth, defaultPaperHeight),
                                             crdt::Id()};
    // A SceneTextItem::PreferredLayout value; -1 (None) until an author chooses one.
    crdt::LwwRegister<std::int32_t> preferredLayout {-1, crdt::Id()};
    // The end of the stored record that this version does not decode, written back.
    std::vector<std::uint8_t> trailingBytes;

    // Every register back to its default; the author table stays.
    void reset() { *this = SceneInfo(authors); }

    // Values and timestamps of the registers (sizes and rects compared fuzzily, as Qt
    // compares them) and the trailing bytes.
    friend bool operator==(const SceneInfo &a, const SceneInfo &b)
    {
        return a.currentLayer == b.currentLayer && a.backgroundVisible == b.backgroundVisible
            && a.rootDocumentVisible == b.rootDocumentVisible
            && a.extendedContentRect == b.extendedContentRect && a.lwwPaperSizeF == b.lwwPaperSizeF
            && a.preferredLayout == b.preferredLayout && a.trailingBytes == b.trailingBytes;
    }
};
