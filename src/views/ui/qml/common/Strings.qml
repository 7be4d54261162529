pragma Singleton
import QtQuick

QtObject {
    readonly property string libraryExplorerId: "myfiles"
    readonly property string defaultTemplateName: "Blank"
    readonly property string invalidId: "INVALID_ID"
    readonly property string notAvailableInRetailString: qsTr("This feature is not available in retail mode.")
}
