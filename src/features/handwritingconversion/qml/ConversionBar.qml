import QtQuick
import QtQuick.Controls
import common 1.0
import com.corvantine 1.0

// The state of a handwriting conversion under the page: its progress while it runs, then
// what came of it, until the user dismisses it.
Rectangle {
    id: bar

    property var job: null
    readonly property int status: job ? job.status : RecognitionJob.Status.Processing
    readonly property string message: {
        if (!job)
            return ""
        if (status === RecognitionJob.Status.Processing)
            return qsTr("Converting to text... %1%").arg(Math.round(job.progress * 100))
        if (status === RecognitionJob.Status.Done)
            return qsTr("Converted to text on page %1").arg(job.newPage + 1)
        switch (job.error) {
        case RecognitionJob.ConvertError.NoTasks:
        case RecognitionJob.ConvertError.NoText:
            return qsTr("No text found to convert")
        case RecognitionJob.ConvertError.NetworkError:
            return qsTr("Could not convert: no connection to the cloud. Try again later.")
        case RecognitionJob.ConvertError.AuthenticationError:
            return qsTr("Could not convert: sign in again and try once more.")
        default:
            return qsTr("Could not convert: the recognition service failed. Try again later.")
        }
    }

    signal dismissed()

    visible: !!job
    height: visible ? Values.buttonHeight * 1.5 : 0
    color: status === RecognitionJob.Status.Error ? "#fde8e8" : "#eef4fb"
    border.color: "#c8c8c8"

    Label {
        objectName: "conversionMessage"
        anchors.left: parent.left
        anchors.leftMargin: Values.baseMargin
        anchors.verticalCenter: parent.verticalCenter
        text: bar.message
        font.pixelSize: Values.fontSizeParagraph
    }
    Button {
        objectName: "dismissConversionButton"
        // The keyboard stays with the page.
        focusPolicy: Qt.NoFocus
        anchors.right: parent.right
        anchors.rightMargin: Values.baseMargin
        anchors.verticalCenter: parent.verticalCenter
        visible: bar.status !== RecognitionJob.Status.Processing
        text: qsTr("Dismiss")
        onClicked: bar.dismissed()
    }
}
