import QtQuick

// The text size of a book, asked for by clicks that may come faster than its layouts: each
// click counts, the clicks made meanwhile are laid out at once after the layout under way, and
// a book whose pages hold drawings keeps its size.
Item {
    id: sizes

    property bool isBook: false
    property int pageNumber: 0
    property int pageCount: 0
    // The book's layout properties (EpubProperties), where its position is kept across a new
    // layout (ChapterPositionTracker), and its chapters (TableOfContentsModel).
    required property var epubProperties
    required property var positionTracker
    required property var contents

    signal problemReported(string message)

    // The text scale asked for while the book is laid out anew; 0 when none is.
    property real requestedTextScale: 0
    // The text scale asked for while the view learns whether the book's pages hold drawings;
    // 0 when none is.
    property real pendingTextScale: 0
    // The text scale of the clicks made while the book was laid out anew or its drawings were
    // looked for, which the next layout takes at once; 0 when there were none.
    property real queuedTextScale: 0
    // While a new layout, or a step clicked meanwhile, is under way: the size buttons look
    // off then, though each click still counts.
    readonly property bool textScaleBusy: requestedTextScale !== 0 || pendingTextScale !== 0
                                          || queuedTextScale !== 0
    // The scale the clicks so far come to.
    readonly property real targetTextScale: queuedTextScale !== 0 ? queuedTextScale
                                            : pendingTextScale !== 0 ? pendingTextScale
                                            : requestedTextScale !== 0 ? requestedTextScale
                                            : epubProperties.textScale
    function changeTextScale(step) {
        if (!isBook)
            return
        const scale = Math.round(Math.max(0.5, Math.min(3, targetTextScale + step)) * 100) / 100
        if (scale === targetTextScale)
            return
        if (requestedTextScale !== 0 || pendingTextScale !== 0) {
            queuedTextScale = scale
            return
        }
        startTextScale(scale)
    }
    function startTextScale(scale) {
        pendingTextScale = scale
        epubProperties.requestAnnotationState()
    }
    // Once a layout is done, the clicks made meanwhile lay the book out once more.
    function startQueuedTextScale() {
        const scale = queuedTextScale
        queuedTextScale = 0
        if (scale !== 0 && scale !== epubProperties.textScale && isBook)
            startTextScale(scale)
    }
    // Drawings belong to a page, not to the text on it: laid out anew, the book would show
    // them beside other text, and those on pages past its new end would be gone.
    function applyTextScale(hasDrawings) {
        const scale = pendingTextScale
        pendingTextScale = 0
        if (scale === 0 || !isBook)
            return
        if (hasDrawings) {
            queuedTextScale = 0
            problemReported(qsTranslate("DocumentView", "The text size stays as it is: the drawings on this book would no longer be beside the text they were drawn on"))
            return
        }
        positionTracker.save(pageNumber, pageCount, contents.chapters)
        requestedTextScale = scale
        epubProperties.setTextScale(scale)
    }
}
