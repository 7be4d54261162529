import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import client
import common

// The main window's menu bar. Every item is one of the manager's actions, so the view that
// handles actions decides what each item says and whether it is there.
MenuBar {
    id: bar

    required property var actions
    // The open document view's own entries of the "Document" menu.
    property list<Action> documentActions
    property bool textStylesVisible: false
    property bool onboardingVisible: false
    // The signed-in account; an empty e-mail address means nobody is signed in.
    property string userName
    property string userEmail
    property string accountType

    // Keys that reach the bar or an open menu leave the window's actions with the view that
    // had the keyboard before, so that "Undo" in "Edit" is the page's undo.
    property bool blockFocusForActionHandler: true
    readonly property bool menuOpen: {
        for (let i = 0; i < menus.length; ++i) {
            if (menus[i].visible)
                return true
        }
        return false
    }
    readonly property bool holdsKeyboard: activeFocus || menuOpen
    // The item that had the keyboard before the menus took it, and gets it back after them.
    property Item focusBeforeMenus: null

    function inBar(item) {
        for (let parent = item; parent; parent = parent.parent) {
            if (parent === bar)
                return true
        }
        return false
    }
    function returnFocus() {
        const window = bar.Window.window
        if (menuOpen || !window || !focusBeforeMenus || !focusBeforeMenus.visible)
            return
        // An item the menu opened (a dialog's field) keeps the keyboard.
        const now = window.activeFocusItem
        if (now && now !== window.contentItem && !inBar(now))
            return
        focusBeforeMenus.forceActiveFocus()
    }
    // The menus close for good once none has opened again by the time the events of the
    // close are handled: the arrows close one menu before they open the next.
    function menusClosed() {
        if (menuOpen)
            return
        byKeys = false
        returnFocus()
    }
    onMenuOpenChanged: if (!menuOpen) Qt.callLater(menusClosed)
    Connections {
        target: bar.Window.window
        function onActiveFocusItemChanged() {
            const item = bar.Window.window.activeFocusItem
            if (item && !bar.holdsKeyboard && !bar.inBar(item) && item !== bar.Window.window.contentItem)
                bar.focusBeforeMenus = item
        }
    }

    // The titles' marked letters open their menus with Alt, and F10 opens the first, as on
    // every desktop; the arrows then walk the menus and their items. The letters are
    // underlined while a menu is open, where the keys go on from, and plain otherwise.
    readonly property bool mnemonicsShown: menuOpen
    delegate: MenuBarItem {
        id: title
        // Told by its words, without the ampersand of its marked letter.
        Accessible.name: title.text.replace(/&(.)/g, "$1")
        contentItem: IconLabel {
            spacing: title.spacing
            mirrored: title.mirrored
            display: title.display
            alignment: Qt.AlignLeft
            icon: title.icon
            // "&&" stands for an ampersand of the title itself.
            text: bar.mnemonicsShown ? title.text : title.text.replace(/&(.)/g, "$1")
            font: title.font
            color: title.palette.buttonText
        }
    }
    Shortcut {
        sequence: "F10"
        enabled: bar.enabled && !bar.menuOpen
        onActivated: {
            const first = bar.itemAt(0)
            if (!first)
                return
            bar.byKeys = true
            first.clicked()
        }
    }
    // A menu opened by a key, F10 or an arrow from the menu before, starts on its first
    // entry, as on every desktop: the keyboard is there, and a screen reader hears the entry
    // as the focus. Qt opens it on none, with the keyboard on the menu itself, which tells no
    // move of the focus (an arrow told the card behind the menus instead).
    property bool byKeys: false
    function startOnFirstEntry(menu) {
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt(i)
            if (item && item.visible && item.enabled && item instanceof MenuItem) {
                menu.currentIndex = i
                return
            }
        }
    }

    component ActionItem: MenuItem {
        visible: action ? action.visible : false
        height: visible ? implicitHeight : 0
    }
    component Separator: MenuSeparator {
        height: visible ? implicitHeight : 0
    }
    component EnabledOnlyItem: ActionItem {
        visible: action ? action.visible && action.enabled : false
    }

    // A menu's items are made the first time it opens, before it shows: made with the bar,
    // they were most of the main window's load, ahead of its first frame. Their actions are
    // the manager's, whose shortcuts work whether or not an item shows them.
    component MenuEntries: QtObject {
        default property list<QtObject> entries
    }
    component LazyMenu: Menu {
        id: lazyMenu

        required property Component entries
        property bool entriesMade: false
        // As wide as its longest entry, shortcut included, in every language.
        contentWidth: MenuSizing.widestItem(MenuSizing.menuItems(lazyMenu))
        onOpened: if (bar.byKeys) bar.startOnFirstEntry(lazyMenu)
        onAboutToShow: {
            if (entriesMade)
                return
            entriesMade = true
            // Behind what the menu holds already (the open document's own entries).
            const made = entries.createObject(lazyMenu).entries
            for (let i = 0; i < made.length; ++i)
                lazyMenu.addItem(made[i])
        }
    }

    LazyMenu {
        id: documentMenu
        title: qsTr("&Document")
        Instantiator {
            model: bar.documentActions
            delegate: ActionItem { action: modelData }
            onObjectAdded: (index, object) => documentMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => documentMenu.removeItem(object)
        }
        entries: Component {
            MenuEntries {
                Separator { visible: bar.documentActions.length > 0 }
                ActionItem { action: bar.actions.createCollectionAction }
                ActionItem { action: bar.actions.createNewAction }
                ActionItem { action: bar.actions.createJotleafAction }
                ActionItem { action: bar.actions.importFilesAction }
            }
        }
    }
    LazyMenu {
        title: qsTr("&Edit")
        entries: Component {
            MenuEntries {
                ActionItem { action: bar.actions.undoAction }
                ActionItem { action: bar.actions.redoAction }
                MenuSeparator {}
                ActionItem { action: bar.actions.cutAction }
                ActionItem { action: bar.actions.copyAction }
                ActionItem { action: bar.actions.pasteAction }
                EnabledOnlyItem { action: bar.actions.pasteWithoutFormattingAction }
                EnabledOnlyItem { action: bar.actions.convertPageToTextAction }
                EnabledOnlyItem { action: bar.actions.convertSelectionToTextAction }
                EnabledOnlyItem { action: bar.actions.deleteSelectionAction }
                MenuSeparator {}
                ActionItem { action: bar.actions.selectAllAction }
                Separator { visible: bar.textStylesVisible }
                ActionItem { action: bar.actions.titleAction }
                ActionItem { action: bar.actions.subheadingAction }
                ActionItem { action: bar.actions.subheading2Action }
                ActionItem { action: bar.actions.paragraphAction }
                ActionItem { action: bar.actions.bulletpointAction }
                ActionItem { action: bar.actions.numberedListAction }
                ActionItem { action: bar.actions.checkboxAction }
                Separator { visible: bar.textStylesVisible }
                ActionItem { action: bar.actions.boldAction }
                ActionItem { action: bar.actions.italicAction }
            }
        }
    }
    LazyMenu {
        title: qsTr("&View")
        entries: Component {
            MenuEntries {
                ActionItem { action: bar.actions.fullScreenAction; visible: Qt.platform.os !== "osx" }
                ActionItem { action: bar.actions.hideTemplateAction }
                ActionItem { action: bar.actions.zoomInAction }
                ActionItem { action: bar.actions.zoomOutAction }
                ActionItem { action: bar.actions.zoomResetAction }
                ActionItem { action: bar.actions.fitToWidthAction }
                ActionItem { action: bar.actions.fitToHeightAction }
            }
        }
    }
    LazyMenu {
        title: qsTr("&Account")
        entries: Component {
            MenuEntries {
                MenuItem {
                    enabled: false
                    visible: bar.userEmail === "" || bar.userName !== bar.userEmail
                    height: visible ? implicitHeight : 0
                    text: bar.userEmail === "" ? qsTr("Not signed in") : bar.userName
                }
                MenuItem {
                    enabled: false
                    visible: bar.userEmail !== ""
                    height: visible ? implicitHeight : 0
                    text: bar.accountType === "" ? bar.userEmail
                                                 : bar.userEmail + " (" + bar.accountType + ")"
                }
                ActionItem { action: bar.actions.settingsAction }
                ActionItem { action: bar.actions.signOutAction }
            }
        }
    }
    LazyMenu {
        title: qsTr("&Help")
        entries: Component {
            MenuEntries {
                ActionItem { action: bar.actions.aboutAction }
                ActionItem { action: bar.actions.openSupportPageAction }
                ActionItem { action: bar.actions.whatsNewAction }
                ActionItem {
                    action: bar.actions.restartTutorialAction
                    visible: action.enabled && !bar.onboardingVisible
                }
                ActionItem { action: bar.actions.checkForUpdatesAction }
                ActionItem { action: bar.actions.joinScreenShareSession }
            }
        }
    }
}
