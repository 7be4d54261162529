import QtQml
import com.corvantine 1.0

// Handwriting conversion of a page's selected strokes: they become clipboard text. They leave
// the page only once their text is on the clipboard: a conversion that read nothing, or
// failed, keeps every stroke where it was and says why under the page.
QtObject {
    id: conversion

    // The page view whose selected strokes are read.
    property var sceneView: null
    // The job of the selection shown under the page; null once its text is on the clipboard
    // or it was dismissed.
    property var job: null
    // The controller whose selection is being converted; the selection is only removed while
    // it is still the one that was handed to the reader.
    property var jobController: null
    property bool selectionChanged: false

    // The selection's text is on the clipboard, and the selection is still the one read: its
    // strokes may leave the page.
    signal converted()

    function convert() {
        const controller = sceneView ? sceneView.controller : null
        if (!controller)
            return
        const layer = controller.layers.currentLayer
        job = null
        jobController = controller
        selectionChanged = false
        Recognizer.startSelectionToolJob(controller.cloneSelectedItems(layer, 1.0),
                                         Settings.handwritingConversionLanguage)
        job = Recognizer.selectionToolJob
        // A job that found nothing to read ends inside the call, before its signal is heard.
        if (job && job.status !== RecognitionJob.Status.Processing)
            finish(job)
    }
    function finish(finished) {
        if (!finished || finished !== job)
            return
        const controller = jobController
        jobController = null
        if (finished.status !== RecognitionJob.Status.Done)
            return
        Clipboard.text = finished.formattedTextToClipboardText()
        // The bar has nothing to say of a selection whose text is on the clipboard. The job
        // itself stays until the next one: it is still inside its own signal here.
        job = null
        if (controller !== sceneView.controller || selectionChanged)
            return
        converted()
    }
    function dismiss() {
        job = null
        jobController = null
        Recognizer.abortSelectionToolJob()
    }

    property Connections selectionWatch: Connections {
        target: conversion.jobController
        function onAreaSelected() { conversion.selectionChanged = true }
        function onSelectionCleared() { conversion.selectionChanged = true }
    }
    property Connections jobWatch: Connections {
        target: Recognizer.selectionToolJob
        function onFinished() {
            conversion.finish(Recognizer.selectionToolJob)
        }
    }
}
