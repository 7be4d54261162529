import QtQuick
import QtQuick.Controls
import common 1.0
import client.navigator
import com.corvantine 1.0
import client.documentsearch
import client.handwritingconversion
import client.sceneview
import pefm.libs.library 1.0 as LibraryModule

// One open document: its current page on a scene view with a pen surface over it, a bar with
// the close button, page forward and back, the page grid and the search, the page error panel
// over the page and the search highlights. Editing follows `editable`; without it the page is
// only shown. Hiding the view lets the document go, which lets its last edits be stored.
// A book also offers its table of contents and its text size; a new text size lays the book
// out anew, and the view then shows the same place of the same chapter.
FocusScope {
    id: view

    // Escape on a control of the bar gives the keyboard back to the page.
    Keys.onEscapePressed: event => {
        event.accepted = !sceneView.activeFocus
        if (event.accepted)
            sceneView.forceActiveFocus()
    }

    property var document: null
    property int pageNumber: 0
    property bool editable: false
    property bool showCloseButton: true
    property bool pageOverviewVisible: false
    property bool searchVisible: false
    property bool contentsVisible: false
    readonly property bool isBook: !!document && document.kindReflows
    readonly property int pageCount: document ? document.pageCount : 0
    // The page list changes under the same count and number too (a move, an undo).
    property int pageListRevision: 0
    readonly property string pageId: document && pageCount > 0 && pageListRevision >= 0
                                     ? document.idForPage(pageNumber) : ""
    readonly property alias sceneView: sceneView
    readonly property bool loading: !sceneView.controller
    // The pages picked in this document; the navigator tags them beside the selected entries.
    readonly property alias pageSelection: pageSelection

    signal closeRequested()
    // Something the view would not do, and why, for the window's message bar.
    signal problemReported(string message)

    function open(newDocument, page) {
        searchBar.forgetHit()
        // A selection still being read belongs to the page it came from; its strokes stay.
        selectionConversion.dismiss()
        // Every document opens with the pen.
        selection.setActive(false)
        leavePage()
        document = newDocument
        steps.waitingPageChanges = []
        steps.forgetPageSteps()
        pageSelection.pages = []
        pageGrid.pickAnchor = -1
        pageGrid.pickHeld = false
        if (newDocument)
            pageSelection.documentId = newDocument.id
        pageOverviewVisible = false
        searchVisible = false
        searchBar.reset()
        contentsVisible = false
        positionTracker.reset()
        textSizes.requestedTextScale = 0
        textSizes.pendingTextScale = 0
        textSizes.queuedTextScale = 0
        pageNumber = Math.max(0, Math.min(page === undefined ? 0 : page,
                                          (newDocument ? newDocument.pageCount : 1) - 1))
        visible = true
        loadContents()
        sceneView.forceActiveFocus()
    }

    function close() {
        searchBar.forgetHit()
        selectionConversion.dismiss()
        selection.setActive(false)
        leavePage()
        visible = false
        pageOverviewVisible = false
        searchVisible = false
        searchBar.reset()
        contentsVisible = false
        pageSelection.pages = []
        // The selection holds the document's worker, and with it all that the worker read.
        pageSelection.documentId = ""
        steps.waitingPageChanges = []
        steps.forgetPageSteps()
        document = null
    }

    function loadContents() {
        if (isBook)
            LibraryModule.LibraryController.loadTableOfContents(document.id)
    }

    // The text size's clicks, laid out one after the other.
    TextSizeQueue {
        id: textSizes
        isBook: view.isBook
        pageNumber: view.pageNumber
        pageCount: view.pageCount
        epubProperties: epubProperties
        positionTracker: positionTracker
        contents: contents
        onProblemReported: message => view.problemReported(message)
    }

    // Home and End, with Ctrl or without, go to the first page's top and the last page's end
    // while no text on the page takes them for its cursor; the page's navigation scrolls.
    function handlePageKey(event) {
        const textEditing = sceneView.textModeEnabled || typedOnPage
            || (!!sceneView.controller && sceneView.controller.textCursor.textDocumentId !== undefined)
        const modifiers = event.modifiers & ~Qt.KeypadModifier
        // Escape goes back one step: from typing on the page to the page, whose text cursor
        // goes; from the page to the library.
        if (event.key === Qt.Key_Escape && modifiers === Qt.NoModifier) {
            const controller = sceneView.controller
            if (controller && (typedOnPage || controller.textCursor.isTextCursorVisible)) {
                event.accepted = true
                typedOnPage = false
                controller.setCursorVisible(false, true)
                return
            }
            if (view.showCloseButton) {
                event.accepted = true
                view.closeRequested()
                return
            }
        }
        // Tab indents the page's text while it is typed in; otherwise it walks the bar.
        if (!textEditing && (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab)
            && (modifiers & ~Qt.ShiftModifier) === Qt.NoModifier) {
            const forward = event.key === Qt.Key_Tab && modifiers === Qt.NoModifier
            const next = sceneView.nextItemInFocusChain(forward)
            if (next && next !== sceneView)
                next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
            event.accepted = true
            return
        }
        if (!textEditing && (event.key === Qt.Key_Home || event.key === Qt.Key_End)
            && (modifiers === Qt.NoModifier || modifiers === Qt.ControlModifier)) {
            if (event.key === Qt.Key_Home)
                showPageEdge(0, -1)
            else
                showPageEdge(pageCount - 1, 1)
            event.accepted = true
            return
        }
        // A space goes on with the page's text as a letter does, also before the text's cursor
        // shows: on a page opened again it is often the first key typed. Only on a page
        // without text does it page on.
        const spaceTypes = textEditing
            || (editable && !!sceneView.controller
                && sceneView.controller.sceneState.rootDocumentLength > 0)
        pageNavigation.handleKey(event, event.key === Qt.Key_Space ? spaceTypes : textEditing)
    }

    // Whether a key typed text on the page shown: the page's text takes the keys that follow
    // (a space, the arrows) even before the worker has answered with the text's focus.
    property bool typedOnPage: false
    onPageIdChanged: typedOnPage = false

    // A page from its top (edge -1) or to its end (edge 1).
    function showPageEdge(number, edge) {
        if (!document || number < 0)
            return
        showPage(number)
        pageNavigation.showEdge(edge)
    }

    // What the person typed into the page counter, as a page number from 1; a number past
    // either end goes to the page at that end. The keyboard goes back to the page.
    function showTypedPage(typed) {
        const number = parseInt(typed, 10)
        if (!isNaN(number) && pageCount > 0)
            showPage(Math.max(1, Math.min(number, pageCount)) - 1)
        sceneView.forceActiveFocus()
    }

    function showPage(number) {
        if (!document || number < 0 || number >= pageCount || number === pageNumber)
            return
        // A hit waits only for the page the search turns to, which it names after this.
        searchBar.forgetHit()
        leavePage()
        pageNumber = number
        LibraryModule.LibraryController.setLastOpenedPage(document.id, number)
    }

    // A tap on a link of the page follows it: a link to a part of the document shows that
    // page, one to the web or to a mail address goes to the desktop's own handler. Any other
    // address stays where it is: the program itself takes file addresses, as documents to
    // import. True when the tap was the link's.
    function followLinkAt(scenePoint) {
        if (!sceneView.controller)
            return false
        const link = sceneView.controller.linkAt(scenePoint)
        if (!link.valid)
            return false
        const address = link.destinationUrl
        const scheme = address.slice(0, Math.max(0, address.indexOf(":"))).toLowerCase()
        if (scheme === "qzinternal") {
            showPage(link.index)
            return true
        }
        if (scheme === "http" || scheme === "https" || scheme === "mailto") {
            PlatformHelpers.openUrl(address)
            return true
        }
        return false
    }

    // A stroke that stays within a few pixels of the view is a tap.
    function isTap(line) {
        if (!sceneView.tileManager)
            return false
        const reach = sceneView.tileManager.viewToScene(Qt.rect(0, 0, 6, 6))
        return line.boundingRect.width <= reach.width && line.boundingRect.height <= reach.height
    }

    // A new page after `index - 1`, with the template and paper size of the page shown; once it
    // is in the document's page list, the view goes to it.
    function addPage(index) {
        if (!document || !editable)
            return
        const documentId = String(document.id)
        const target = Math.max(0, Math.min(index, pageCount))
        const added = steps.runPageStep(done => LibraryModule.DocumentController
            .addPageWithTemplateAndPaperSizeFromPage(documentId, target, "", pageNumber, () => {
                done()
                if (document && String(document.id) === documentId)
                    pageToShow = target
                showAddedPage()
            }))
        if (added)
            pageOverviewVisible = false
    }

    // The page count may follow the added page only after the task has finished.
    property int pageToShow: -1
    function showAddedPage() {
        if (pageToShow < 0 || pageToShow >= pageCount)
            return
        const number = pageToShow
        pageToShow = -1
        showPage(number)
    }
    onPageCountChanged: {
        // Pages deleted from elsewhere (a sync, another window) leave the view on a page
        // that still exists.
        if (pageCount > 0 && pageNumber >= pageCount) {
            leavePage()
            pageNumber = pageCount - 1
        }
        showAddedPage()
    }
    Connections {
        target: view.document
        function onPageMapChanged() { ++view.pageListRevision }
    }

    // A page's store waits for a quiet moment; leaving the page is one.
    function leavePage() {
        if (sceneView.controller)
            sceneView.controller.requestDeferredCompleted()
    }

    property var actions: null
    // The tool the pen draws with while the selection tool is not in use; the bar's buttons
    // of the other tools choose it.
    property int penTool: Line.Ballpointv2

    // The page's selection tool and what it selects; the pen is the other tool.
    SelectionTool {
        id: selection
        sceneView: sceneView
    }
    // The page shown, or the pages picked in the overview.
    PageConversion {
        id: pageConversion
        document: view.document
        pageNumber: view.pageNumber
        pages: view.pageOverviewVisible && pageSelection.pages.length > 0
               ? pageSelection.pages : [view.pageNumber]
        onPlaced: page => {
            // The typed page is the newest change: Undo takes its text back first.
            steps.pageEditedSinceStep = true
            if (page >= 0)
                view.pageToShow = page
            view.showAddedPage()
        }
    }
    // Once the text of the selected strokes is on the clipboard they leave the page, and with
    // nothing left to select the pen comes back.
    SelectionConversion {
        id: selectionConversion
        sceneView: sceneView
        onConverted: {
            selection.deleteSelection()
            selection.setActive(false)
        }
    }

    PageSelection {
        id: pageSelection
        library: LibraryModule.Library
        removeDuplicates: true
    }

    // Undo and redo act on the page while it has the keyboard, not on the library; so do the
    // zoom and the fits.
    function handleAction(action) {
        if (!actions)
            return null
        const overview = pageOverviewVisible ? overviewEdits.overviewAction(action) : null
        if (overview)
            return overview
        switch (action) {
        case actions.undoAction:
            if (editable && steps.pageStepFirst)
                return { enabled: true, onTriggered: steps.undoPageStep }
            return { enabled: editable && !!sceneView.controller
                         && sceneView.controller.sceneState.undoAvailable,
                     onTriggered: () => sceneView.controller.undo() }
        case actions.redoAction:
            return { enabled: editable && !!sceneView.controller
                         && sceneView.controller.sceneState.redoAvailable,
                     onTriggered: () => sceneView.controller.redo() }
        // Both say "Convert to text": while strokes are selected the entry is the selection's.
        case actions.convertPageToTextAction:
            return { enabled: editable && !!document && !pageConversion.converting
                              && !selection.strokesSelected,
                     onTriggered: pageConversion.convert }
        case actions.convertSelectionToTextAction:
            return { enabled: editable && selection.strokesSelected,
                     onTriggered: selectionConversion.convert }
        // Selected strokes are the page's to copy and cut, and copied strokes its to paste;
        // otherwise the entries stay the library's.
        case actions.copyAction:
            if (editable && selection.strokesSelected)
                return { enabled: true, onTriggered: selection.copySelection }
            break
        case actions.cutAction:
            if (editable && selection.strokesSelected)
                return { enabled: true, onTriggered: steps.edited(selection.cutSelection) }
            break
        case actions.pasteAction:
            if (editable && !!sceneView.controller && selection.strokesCopied)
                return { enabled: true, onTriggered: steps.edited(selection.pasteStrokes) }
            break
        case actions.deleteSelectionAction:
            return { enabled: editable && !!sceneView.controller
                              && sceneView.controller.itemSelection.itemCount > 0,
                     onTriggered: steps.edited(selection.deleteSelection) }
        // The page's text, as the page's own key does; never the library's entries, which the
        // document hides.
        case actions.selectAllAction:
            return { enabled: editable && !!sceneView.controller && !pageOverviewVisible,
                     onTriggered: selectAllText }
        }
        return pageNavigationAction(action)
    }

    function selectAllText() {
        const controller = sceneView.controller
        if (!controller)
            return
        view.typedOnPage = true
        controller.keyAction(sceneView.keyHandler.process(Qt.Key_A, Qt.ControlModifier, false, ""),
                             SceneController.KeyAction_ShowCursor)
    }

    // The pages picked in the overview, to cut, copy, paste and delete.
    PageOverviewEdits {
        id: overviewEdits
        actions: view.actions
        editable: view.editable
        document: view.document
        pageNumber: view.pageNumber
        pageSelection: pageSelection
        pageGrid: pageGrid
        steps: steps
    }
    // The pages cut or copied, for a paste here or in another document.
    property alias pendingPages: overviewEdits.pendingPages

    // The page operations made in this view, which Undo takes back.
    PageSteps {
        id: steps
        document: view.document
        pageCount: view.pageCount
        pageId: view.pageId
        pageNumber: view.pageNumber
        overviewVisible: view.pageOverviewVisible
        sceneController: sceneView.controller
        onStandOn: number => {
            view.leavePage()
            view.pageNumber = number
        }
    }

    function pageNavigationAction(action) {
        if (pageOverviewVisible)
            return null
        switch (action) {
        case actions.zoomInAction:
            return { enabled: pageNavigation.canZoomIn, onTriggered: pageNavigation.zoomIn }
        case actions.zoomOutAction:
            return { enabled: pageNavigation.canZoomOut, onTriggered: pageNavigation.zoomOut }
        case actions.zoomResetAction:
            return { enabled: pageNavigation.canResetZoom, onTriggered: pageNavigation.resetZoom }
        case actions.fitToWidthAction:
            return { enabled: pageNavigation.canFitToWidth, onTriggered: pageNavigation.fitToWidth }
        case actions.fitToHeightAction:
            return { enabled: pageNavigation.canFitToHeight,
                     onTriggered: pageNavigation.fitToHeight }
        }
        return null
    }

    visible: false

    // While the view shows a document it holds it open: no upload after every stored page.
    // Its completion on close runs on the library controller, which keeps it until the pages
    // still waiting are stored and the entry with them.
    DocumentLockManager {
        taskTracker: LibraryModule.LibraryController
        document: view.visible ? view.document : null
    }

    EpubProperties {
        id: epubProperties
        document: view.visible && view.isBook ? view.document : null
        documentController: LibraryModule.DocumentController
        // Once the document holds the new layout its worker has queued the new layout of the
        // book; a table of contents asked for after that comes from the new layout.
        onAnnotationStateChanged: hasAnnotations => textSizes.applyTextScale(hasAnnotations)
        onLayoutPropertiesChanged: {
            if (textSizes.requestedTextScale !== 0 && textScale === textSizes.requestedTextScale)
                Qt.callLater(view.loadContents)
        }
    }

    ChapterPositionTracker {
        id: positionTracker
    }

    TableOfContentsModel {
        id: contents
        document: view.visible ? view.document : null
        onChaptersChanged: {
            if (textSizes.requestedTextScale === 0 || epubProperties.textScale !== textSizes.requestedTextScale)
                return
            textSizes.requestedTextScale = 0
            const page = positionTracker.restore(chapters, view.pageCount)
            if (page >= 0)
                view.showPage(page)
            textSizes.startQueuedTextScale()
        }
    }

    // A button of the bar's end: its full width, or as narrow as its text (never narrower
    // than it is tall) where the bar is narrow (the bar's `narrow`, which an inline
    // component cannot name) or the button is always square.
    component BarEndButton: Button {
        property bool square: false
        property bool narrow: false
        readonly property real fullWidth: square ? narrowWidth
            : Math.max(implicitBackgroundWidth + leftInset + rightInset, narrowWidth)
        readonly property real narrowWidth: Math.max(implicitHeight,
                                                     implicitContentWidth + leftPadding + rightPadding)
        implicitWidth: narrow ? narrowWidth : fullWidth
        focusPolicy: Qt.TabFocus
    }

    // The buttons of the bar and of the search header take the keyboard only from Tab: a
    // click leaves it where it was (Page Down goes on scrolling the page, and Space does not
    // press the button clicked last).
    Rectangle {
        id: bar

        objectName: "documentBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: Values.buttonHeight
        color: "#f4f4f4"

        // Where the bar cannot hold both of its ends with their buttons at full width (a
        // book's bar in a window 1024 pixels wide), the buttons at its end are as narrow as
        // their texts, so that they never cover the page's tools.
        readonly property real startWidth: Values.baseMargin
            + (closeDocumentButton.visible ? closeDocumentButton.width + barStart.spacing : 0)
            + (toolButtons.visible ? toolButtons.width + barStart.spacing : 0)
        readonly property real endFullWidth: {
            let sum = Values.baseMargin
            let shown = 0
            for (let i = 0; i < barEnd.children.length; ++i) {
                const child = barEnd.children[i]
                if (!child.visible)
                    continue
                sum += child.fullWidth !== undefined ? child.fullWidth : child.width
                ++shown
            }
            return sum + Math.max(0, shown - 1) * barEnd.spacing
        }
        // The document's name keeps room for a dozen letters of it beside them (a book's bar
        // in German, whose buttons' words are longer, left it none at four-digit page counts).
        readonly property real titleRoom: Math.min(documentTitle.implicitWidth, 120)
        readonly property bool narrow: startWidth + titleRoom + endFullWidth > width
        // The page counter keeps the width of the widest count only where the document's name
        // still finds room beside it (a book's bar, with its text size buttons, has none to
        // spare in a window 1280 pixels wide).
        readonly property bool counterRoom: startWidth + endFullWidth - pageCounterSlot.fullWidth
                                            + pageCounterSlot.widestWidth + 150 <= width

        Row {
            id: barStart

            anchors.left: parent.left
            anchors.leftMargin: Values.baseMargin
            anchors.verticalCenter: parent.verticalCenter
            spacing: Values.baseMargin

            Button {
                id: closeDocumentButton

                objectName: "closeDocumentButton"
                focusPolicy: Qt.TabFocus
                visible: view.showCloseButton
                text: qsTr("Close")
                onClicked: view.closeRequested()
            }
            // A long name gives way to the tools beside it and to the buttons at the bar's end;
            // with no room for a word of it, it goes (the window's title still names the
            // document).
            Label {
                id: documentTitle

                objectName: "documentTitle"
                readonly property real room: barEnd.x - Values.baseMargin - barStart.x
                    - (closeDocumentButton.visible ? closeDocumentButton.width + barStart.spacing : 0)
                    - (toolButtons.visible ? toolButtons.width + barStart.spacing : 0)
                anchors.verticalCenter: parent.verticalCenter
                visible: room >= 60
                width: Math.max(0, Math.min(implicitWidth, room))
                elide: Text.ElideRight
                text: view.document ? view.document.visibleName : ""
                font.pixelSize: Values.fontSizeParagraph
                font.bold: true
            }
            // The page's tools, the one in use shown pressed, from the pen tools' table: the
            // pen writes, the selection tool's strokes select.
            Row {
                id: toolButtons

                visible: view.editable
                spacing: barStart.spacing

                Repeater {
                    model: PlatformHelpers.barPenTools

                    Button {
                        required property var modelData

                        objectName: modelData.name + "ToolButton"
                        focusPolicy: Qt.TabFocus
                        enabled: !!sceneView.controller
                        text: qsTranslate("DocumentView", modelData.label)
                        checked: pen.lineTool === modelData.tool
                        onClicked: {
                            if (modelData.tool !== Line.SelectionTool)
                                view.penTool = modelData.tool
                            selection.setActive(modelData.tool === Line.SelectionTool)
                        }
                    }
                }
            }
        }

        // A press on the bar leaves the keyboard with the page, as one on the page does, so
        // that the page's keys (the selection tool's among them) still reach it; a field of
        // the bar that takes the press takes the keyboard after this.
        MouseArea {
            anchors.fill: parent
            z: 1
            acceptedButtons: Qt.AllButtons
            onPressed: mouse => {
                sceneView.forceActiveFocus()
                mouse.accepted = false
            }
        }

        Row {
            id: barEnd

            anchors.right: parent.right
            anchors.rightMargin: Values.baseMargin
            anchors.verticalCenter: parent.verticalCenter
            spacing: Values.baseMargin

            // The text size's buttons are as narrow as they are tall, so that a book's name
            // finds room beside the page's tools.
            BarEndButton {
                objectName: "smallerTextButton"
                narrow: bar.narrow
                square: true
                visible: view.isBook
                enabled: textSizes.targetTextScale > 0.5
                opacity: textSizes.textScaleBusy ? 0.3 : 1
                text: "A\u2212"
                onClicked: textSizes.changeTextScale(-0.25)
            }
            BarEndButton {
                objectName: "largerTextButton"
                narrow: bar.narrow
                square: true
                visible: view.isBook
                enabled: textSizes.targetTextScale < 3
                opacity: textSizes.textScaleBusy ? 0.3 : 1
                text: "A+"
                onClicked: textSizes.changeTextScale(0.25)
            }
            BarEndButton {
                objectName: "contentsButton"
                narrow: bar.narrow
                visible: view.isBook
                enabled: contents.count > 0
                text: qsTr("Contents")
                checkable: true
                checked: view.contentsVisible
                onToggled: view.contentsVisible = checked
            }
            BarEndButton {
                objectName: "searchButton"
                narrow: bar.narrow
                text: qsTr("Search")
                checkable: true
                checked: view.searchVisible
                onToggled: {
                    view.searchVisible = checked
                    if (checked) {
                        searchBar.focusField()
                    } else {
                        searchBar.cancel()
                        sceneView.forceActiveFocus()
                    }
                }
            }
            BarEndButton {
                objectName: "pagesButton"
                narrow: bar.narrow
                text: qsTr("Pages")
                checkable: true
                checked: view.pageOverviewVisible
                onToggled: view.pageOverviewVisible = checked
            }
            BarEndButton {
                objectName: "addPageButton"
                narrow: bar.narrow
                text: qsTr("Add page")
                visible: view.editable
                enabled: !!view.document
                onClicked: view.addPage(view.pageNumber + 1)
            }
            BarEndButton {
                objectName: "previousPageButton"
                narrow: bar.narrow
                text: "\u2039"
                Accessible.name: qsTr("Previous page")
                enabled: view.pageNumber > 0
                onClicked: view.showPage(view.pageNumber - 1)
            }
            // The number of the page shown takes the number of another page typed over it;
            // Return turns to that page. It looks as plain as the text beside it. It is as
            // wide as the widest count of pages a document has (a PDF's bound), its text in
            // its middle: the buttons before it stay where they are as pages are added. A bar
            // without the room for that gives it no more than its text.
            Item {
                id: pageCounterSlot

                // What the bar's buttons need beside it: its text.
                readonly property real fullWidth: pageCounter.implicitWidth
                readonly property real widestWidth: Math.max(pageCounter.implicitWidth,
                                                             widestPageCount.advanceWidth)

                width: bar.counterRoom ? widestWidth : fullWidth
                height: pageCounter.implicitHeight
                anchors.verticalCenter: parent.verticalCenter

                TextMetrics {
                    id: widestPageCount
                    font: pageCountLabel.font
                    text: "888888 " + qsTr("of %1").arg("888888")
                }
                Row {
                    id: pageCounter

                    anchors.centerIn: parent
                    spacing: spaceMetrics.advanceWidth(" ")

                    FontMetrics {
                        id: spaceMetrics
                        font: pageCountLabel.font
                    }
                    TextMetrics {
                        id: widestPageNumber
                        font: pageCountLabel.font
                        text: "8".repeat(String(Math.max(1, view.pageCount)).length)
                    }
                    TextField {
                        id: pageNumberField

                        objectName: "pageNumberField"
                        Accessible.name: qsTr("Page number")
                        Accessible.description: pageCountLabel.text
                        padding: 0
                        leftPadding: 0
                        rightPadding: 0
                        background: null
                        color: pageCountLabel.color
                        font: pageCountLabel.font
                        // As wide as the document's longest page number, its number set to the
                        // right: the buttons before the counter stay where they are from page to
                        // page.
                        width: Math.max(implicitWidth, widestPageNumber.advanceWidth)
                        horizontalAlignment: TextInput.AlignRight
                        selectByMouse: true
                        // Digits only; what they name is worked out on Return.
                        validator: RegularExpressionValidator { regularExpression: /[0-9]{0,9}/ }
                        text: String(view.pageNumber + 1)
                        // The typed number replaces the one shown. The press that gave the
                        // keyboard places the cursor after this handler.
                        onActiveFocusChanged: {
                            if (activeFocus)
                                Qt.callLater(selectAll)
                            else
                                text = Qt.binding(() => String(view.pageNumber + 1))
                        }
                        onAccepted: view.showTypedPage(text)
                        Keys.onEscapePressed: sceneView.forceActiveFocus()
                    }
                    Label {
                        id: pageCountLabel

                        objectName: "pageCountLabel"
                        text: qsTr("of %1").arg(view.pageCount)
                        font.pixelSize: Values.fontSizeParagraph

                        // A click on the count edits the number too.
                        MouseArea {
                            anchors.fill: parent
                            onClicked: pageNumberField.forceActiveFocus()
                        }
                    }
                }
            }
            BarEndButton {
                objectName: "nextPageButton"
                narrow: bar.narrow
                text: "\u203a"
                Accessible.name: qsTr("Next page")
                enabled: view.pageNumber + 1 < view.pageCount
                onClicked: view.showPage(view.pageNumber + 1)
            }
        }
    }

    // Ctrl+F opens the document's search with its field ready for the term.
    Shortcut {
        sequences: [StandardKey.Find]
        enabled: view.visible && !!view.document
        onActivated: {
            view.searchVisible = true
            searchBar.focusField()
        }
    }

    DocumentSearchBar {
        id: searchBar

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        visible: view.searchVisible
        document: view.visible ? view.document : null
        pageNumber: view.pageNumber
        sceneView: sceneView
        onOpenPage: pageNumber => view.showPage(pageNumber)
    }

    // The paper stands out from the desk around it.
    Rectangle {
        anchors.fill: pageArea
        color: "#d8d8d8"
    }

    Item {
        id: pageArea

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: searchBar.bottom
        anchors.bottom: parent.bottom
        visible: !view.pageOverviewVisible

        SceneView {
            id: sceneView

            objectName: "sceneView"
            anchors.fill: parent
            focus: true
            // A screen reader lands on the page and tells which one of how many it is.
            Accessible.role: Accessible.Document
            Accessible.name: view.pageCount > 0
                             ? qsTr("Page %1 of %2").arg(view.pageNumber + 1).arg(view.pageCount)
                             : ""
            Accessible.description: pageText
            Accessible.focusable: true
            // What the page shows as text, its PDF page's and the typed, read anew as the
            // typed text changes.
            property string pageText: ""
            onControllerChanged: {
                pageText = ""
                if (controller)
                    controller.readPageText()
            }
            Connections {
                target: sceneView.controller
                function onPageTextRead(text) { sceneView.pageText = text }
            }
            Connections {
                target: sceneView.controller ? sceneView.controller.sceneState : null
                function onRootDocumentLengthChanged() { sceneView.controller.readPageText() }
            }
            viewportType: SceneView.ClientViewport
            // A page only shown takes no composed text either.
            imReadOnly: !view.editable
            // The tile grid reaches up to a tile past the view's sides: with tiles of 512
            // pixels a zoom out of a 1404-pixel view found earlier tiles to show scaled there,
            // where tiles of 256 left a blank strip, and the zoom took no longer.
            tileSize: Qt.size(512, 512)
            // A view height above and below is painted after the view itself, so that a
            // scroll finds its tiles ready; a zoom shows the old ones scaled meanwhile.
            renderingTilesBeyondViewport: true
            // Scrolling stops at the paper's edges, and a little past its end.
            limitScrollingToPaper: true
            sceneExteriorMode: SceneView.ExcludeMargin
            // The page's word and line keys are those of the desktop it runs on: the
            // handler's own default is the Mac's, where Ctrl+Backspace takes the whole line.
            keyHandler.flavor: Qt.platform.os === "osx" ? SceneKeyHandler.Apple
                                                        : SceneKeyHandler.Windows
            document: view.visible ? view.document : null
            pageId: view.visible ? view.pageId : ""
            // Ahead of the page's key handler, which takes every key it knows.
            Keys.onPressed: event => view.handlePageKey(event)
            // Keys that reach the page show where the text cursor is.
            onSceneKeyActionReceived: action => {
                if (!controller || !view.editable)
                    return
                if (action.type === SceneKeyHandlerAction.SelectionToolToggle)
                    selection.toggle()
                if (action.type === SceneKeyHandlerAction.KeyStroke) {
                    view.typedOnPage = true
                    steps.pageEditedSinceStep = true
                }
                controller.keyAction(action, SceneController.KeyAction_ShowCursor)
            }
            onTileManagerChanged: {
                if (tileManager)
                    penSurface.setTransform(tileManager.sceneToViewTransform)
                searchBar.showHit()
            }
            // Typing keeps the text cursor in sight, a little inside the view's sides and
            // top, and a few lines above its bottom: the cursor's point is the top of its
            // line.
            cursorTrackingArea: Qt.rect(caretMargin, caretMargin,
                                        Math.max(0, width - 2 * caretMargin),
                                        Math.max(0, height - 4 * caretMargin))
            readonly property int caretMargin: Values.buttonHeight
            // A page only shown has no pen surface to take its taps; its links still lead on.
            TapHandler {
                enabled: !penSurface.visible && !!sceneView.tileManager
                onTapped: eventPoint => view.followLinkAt(
                              sceneView.tileManager.viewToScene(eventPoint.position))
            }
            Connections {
                target: sceneView.tileManager
                function onTransformChanged() {
                    penSurface.setTransform(sceneView.tileManager.sceneToViewTransform)
                }
            }
        }

        PageDesk {
            anchors.fill: sceneView
            sceneView: sceneView
        }

        PageNavigation {
            id: pageNavigation

            objectName: "pageNavigation"
            anchors.fill: sceneView
            sceneView: sceneView
            // Paging on past a page's end shows the next page from its top; back past its
            // start, the previous page to its end.
            onPageEndReached: direction => {
                const next = view.pageNumber + direction
                if (next >= 0 && next < view.pageCount)
                    view.showPageEdge(next, -direction)
            }
        }

        // Read-only pages take no ink at all, so a stroke never shows where it is not stored.
        PenInputSurface {
            id: penSurface

            objectName: "penSurface"
            anchors.fill: sceneView
            visible: view.editable && !!sceneView.controller
            enabled: visible
            // A book's page is its paper, of the book's own size: a stroke wholly on the desk
            // beside it is not kept, where it would stretch the page and its thumbnail past the
            // book's paper. A notebook's page grows with what is drawn beyond its paper.
            function onPaper(bounds) {
                if (sceneView.isNotePage())
                    return true
                if (!sceneView.controller)
                    return false
                const paper = sceneView.controller.sceneState.primaryContentRect
                return bounds.x < paper.x + paper.width && paper.x < bounds.x + bounds.width
                    && bounds.y < paper.y + paper.height && paper.y < bounds.y + bounds.height
            }
            handler: PenInputLineHandler {
                id: pen
                lineTool: selection.active ? Line.SelectionTool : view.penTool
                lineThickness: 2.0
                // The tiles take the finished stroke; the surface's live ink can go. A stroke of
                // the selection tool only selects.
                onStroke: line => {
                    const bounds = line.boundingRect
                    if (view.isTap(line)
                            && view.followLinkAt(Qt.point(bounds.x + bounds.width / 2,
                                                          bounds.y + bounds.height / 2))) {
                        // The tap was the link's: it leaves no dot and selects nothing.
                    } else if (selection.active) {
                        if (sceneView.controller)
                            sceneView.controller.selectWithLine(line)
                    } else if (penSurface.onPaper(line.boundingRect)) {
                        steps.pageEditedSinceStep = true
                        if (sceneView.tileManager)
                            sceneView.tileManager.renderLineToTiles(line)
                        if (sceneView.controller)
                            sceneView.controller.addDrawingLine(line)
                    }
                    pen.unlockMainThread()
                    penSurface.clearFramebuffer()
                }
            }
        }

        SelectionFrame {
            anchors.fill: sceneView
            sceneView: sceneView
            pageNumber: view.pageNumber
            movable: selection.active
        }

        SearchHitsOverlay {
            anchors.fill: sceneView
            visible: searchBar.visible && !view.loading
            controller: searchBar.controller
            tileManager: sceneView.tileManager
        }

        ConversionBar {
            objectName: "conversionBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            // A selection's conversion shows while it runs and when it read nothing or failed.
            job: selectionConversion.job || pageConversion.job
            onDismissed: {
                if (job === selectionConversion.job)
                    selectionConversion.dismiss()
                else
                    pageConversion.abort()
            }
        }

        PageErrorOverlay {
            anchors.fill: sceneView
            status: sceneView.pageStatus
            documentId: view.document ? view.document.id : ""
            pageId: view.pageId
            details: sceneView.pageStatusDetails
            fontSize: Values.fontSizeParagraph
        }

        // A press anywhere on the page gives it the keyboard, ahead of whatever takes the
        // press (the pen, a panel), to which it goes on: refused here, it leaves no grab.
        MouseArea {
            anchors.fill: parent
            z: 1
            acceptedButtons: Qt.AllButtons
            onPressed: mouse => {
                sceneView.forceActiveFocus()
                mouse.accepted = false
            }
        }

        // The book's chapters over the left of the page; a click shows the chapter's first
        // page.
        Rectangle {
            objectName: "contentsPanel"
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 300 * Values.scale * 2
            visible: view.contentsVisible
            color: "white"
            border.color: "#c0c0c0"

            ListView {
                id: contentsList
                anchors.fill: parent
                anchors.margins: Values.baseMargin
                clip: true
                model: contents
                delegate: ItemDelegate {
                    required property string name
                    required property int page
                    required property int level
                    width: contentsList.width
                    leftPadding: Values.baseMargin * (1 + 2 * level)
                    text: name
                    font.pixelSize: Values.fontSizeParagraph
                    font.bold: page === view.pageNumber
                    onClicked: {
                        view.showPage(page)
                        view.contentsVisible = false
                        sceneView.forceActiveFocus()
                    }
                }
            }
        }
    }

    PageGrid {
        id: pageGrid

        anchors.fill: pageArea
        anchors.margins: Values.contentMargin
        open: view.pageOverviewVisible
        document: view.document
        documentId: view.visible && view.document ? view.document.id : ""
        pageNumber: view.pageNumber
        editable: view.editable
        pageSelection: pageSelection
        onPageChosen: number => {
            view.showPage(number)
            view.pageOverviewVisible = false
            sceneView.forceActiveFocus()
        }
        // Opened, the grid takes the keyboard on the page shown; Escape gives it back to the
        // page, as it does from the bar.
        onOpenChanged: if (open) Qt.callLater(() => pageGrid.forceActiveFocus())
        Keys.onEscapePressed: {
            view.pageOverviewVisible = false
            sceneView.forceActiveFocus()
        }
        onAddPageAtEnd: view.addPage(view.pageCount)
    }
}
