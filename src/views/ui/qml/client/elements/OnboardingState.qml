import QtQuick

// Where a person is in a sequence of onboarding steps.
QtObject {
    id: state

    property int stepCount: 0
    property int currentStep: 0
    readonly property bool active: currentStep < stepCount
    readonly property bool lastStep: currentStep === stepCount - 1

    signal finished()

    function next() {
        if (!active)
            return
        currentStep += 1
        if (!active)
            finished()
    }

    function skip() {
        if (!active)
            return
        currentStep = stepCount
        finished()
    }

    function reset() {
        currentStep = 0
    }
}
