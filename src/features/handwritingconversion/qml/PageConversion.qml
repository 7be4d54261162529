import QtQml
import com.corvantine 1.0
import pefm.libs.library 1.0 as LibraryModule

// Handwriting conversion of pages: the page shown, or the pages picked in the overview,
// become typed text on a new page after the last of them, with the template and paper size
// of the page shown.
QtObject {
    id: conversion

    // The document shown and the number of its page shown.
    property var document: null
    property int pageNumber: 0
    // The pages to convert.
    property var pages: []

    readonly property var job: Recognizer.recognitionJob
    readonly property bool converting: !!job && job.status === RecognitionJob.Status.Processing
    // The job whose text went to a page already: a job's text lands once.
    property var placedJob: null

    // The new page with the text is in the document's page list: `page` is its number, or -1
    // once another document is shown.
    signal placed(int page)

    function convert() {
        if (!document)
            return
        Recognizer.startRecognitionJob(document.id, pages, Settings.handwritingConversionLanguage)
    }
    function abort() {
        Recognizer.abortRecognitionJob()
    }
    function place(finished) {
        if (!finished || finished !== job || placedJob === finished || !document)
            return
        placedJob = finished
        const documentId = String(document.id)
        const target = finished.newPage
        LibraryModule.DocumentController.addPageWithTemplateAndPaperSizeFromPage(
            documentId, target, "", pageNumber, () => {
                if (Recognizer.recognitionJob !== finished)
                    return
                finished.applyFormattedTextToDocument()
                conversion.placed(document && String(document.id) === documentId ? target : -1)
            })
    }

    property Connections jobWatch: Connections {
        target: conversion.job
        function onFinished() {
            if (conversion.job.status === RecognitionJob.Status.Done)
                conversion.place(conversion.job)
        }
    }
}
