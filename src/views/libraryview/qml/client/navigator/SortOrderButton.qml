import QtQuick
import QtQuick.Controls
import com.corvantine 1.0
import common

// The sort choice: the current order's label, and a drop-down titled "Sort by".
Button {
    id: button

    // An object with value(key, default) and setValue(key, value); the choice is only kept
    // in memory without one.
    property var settings: null
    property bool inTrash: false
    property int currentSortOrderValue: settings ? settings.value("HomeSortOrder", LibraryView.LastModifiedDate)
                                                 : LibraryView.LastModifiedDate
    readonly property var orders: [LibraryView.LastModifiedDate, LibraryView.RecentlyOpenedDate,
                                   LibraryView.DateCreated, LibraryView.Alphabetically,
                                   LibraryView.FileSize, LibraryView.Size]

    signal sortOrderChosen(int value)

    // The current order, and what the choice is of.
    readonly property string currentLabel: NavigatorValues.sortOrderLabel(currentSortOrderValue, inTrash)
    readonly property string title: qsTr("Sort by")

    objectName: "sortOrderButton"
    flat: true
    text: currentLabel + " \u25be"
    // Told without the drawn arrow, which a screen reader would read out as a character.
    Accessible.name: currentLabel
    Accessible.description: title

    function sortOrderLabel(value) { return NavigatorValues.sortOrderLabel(value, inTrash) }

    function triggerSort(value) {
        if (settings)
            settings.setValue("HomeSortOrder", value)
        currentSortOrderValue = value
        sortOrderChosen(value)
    }

    function openMenu() { menu.open() }

    onClicked: menu.open()
    Keys.onReturnPressed: menu.open()
    Keys.onEnterPressed: menu.open()

    Popup {
        id: menu
        objectName: "sortMenu"
        // Under the button, its right edge on the button's: the button sits at the window's
        // right edge, and the window keeps the whole drop-down inside.
        x: button.width - width
        y: button.height
        margins: 0
        padding: NavigatorValues.baseMargin
        // As wide as its longest choice, check mark included, in every language.
        contentItem: Column {
            id: choices
            readonly property real widest: MenuSizing.widestItem(children)
            spacing: 2
            Label {
                text: button.title
                font.bold: true
                font.pixelSize: NavigatorValues.fontSizeLarge
            }
            Repeater {
                model: button.orders
                delegate: ItemDelegate {
                    objectName: "sortChoice:" + button.sortOrderLabel(modelData)
                    width: choices.widest
                    text: button.sortOrderLabel(modelData) + (modelData === button.currentSortOrderValue ? "  \u2713" : "")
                    onClicked: {
                        menu.close()
                        button.triggerSort(modelData)
                    }
                }
            }
        }
    }
}
