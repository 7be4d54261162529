import QtQuick

// Shows an item's width and height while a layout is being built.
Rectangle {
    property Item target: parent

    anchors.fill: target
    color: "transparent"
    border.color: "magenta"

    Text {
        anchors.centerIn: parent
        color: "magenta"
        text: parent.target ? Math.round(parent.target.width) + " x " + Math.round(parent.target.height) : ""
    }
}
