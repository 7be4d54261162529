// The conversions' QML parts on their own, over stand-ins of the recognizer, the settings, the
// clipboard and the document controller that the program registers: when a selection's
// strokes may leave the page after its text went to the clipboard, and when a page's text
// lands on a new page, once, and which page the view is then to show.

#include "handwritingconversion/recognitionjob.h"

#include "testsupport/qml-window.h"

#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Plain ints, because the QML job below keeps its status in an int property and is handed it
// through a QVariant.
constexpr int kProcessing = int(RecognitionJob::Status::Processing);
constexpr int kDone = int(RecognitionJob::Status::Done);
constexpr int kError = int(RecognitionJob::Status::Error);

// What the program registers for its QML, as far as the conversions use it.
const char kRecognizer[] = R"(
import QtQml
QtObject {
    property QtObject recognitionJob: null
    property QtObject selectionToolJob: null
    // The job the next start of a selection's conversion makes.
    property QtObject nextJob: null
    property var started: []
    property int aborts: 0
    function startSelectionToolJob(items, language) { selectionToolJob = nextJob }
    function abortSelectionToolJob() { aborts += 1 }
    function startRecognitionJob(id, pages, language) {
        started = [id, pages.join(","), language]
    }
    function abortRecognitionJob() {}
}
)";
const char kSettings[] = R"(
import QtQml
QtObject { property string handwritingConversionLanguage: "en_GB" }
)";
const char kClipboard[] = R"(
import QtQml
QtObject { property var text: "" }
)";
// Writes each call down as one string and keeps the callback instead of calling it, so a test can
// put an event between the request for a page and its arrival. finish() clears the callback before
// running it, so a request made from inside the callback keeps its own.
const char kDocumentController[] = R"(
import QtQml
QtObject {
    property var calls: []
    property var done: null
    function addPageWithTemplateAndPaperSizeFromPage(id, page, template, from, whenAdded) {
        calls = calls.concat([[id, page, template, from].join(" ")])
        done = whenAdded
        return true
    }
    // The task has added the page.
    function finish() { const whenAdded = done; done = null; whenAdded() }
}
)";

// The two conversions over a stand-in page view and document, and the jobs they are given.
const char kHarness[] = R"(
import QtQml
import client.handwritingconversion
QtObject {
    id: harness
    property int converted: 0
    property var placed: []
    property Component controllerMaker: Component {
        QtObject {
            signal areaSelected()
            signal selectionCleared()
            property QtObject layers: QtObject { property int currentLayer: 0 }
            function cloneSelectedItems(layer, scale) { return [] }
        }
    }
    property QtObject controller: controllerMaker.createObject(harness)
    property QtObject otherController: controllerMaker.createObject(harness)
    property QtObject sceneView: QtObject { property var controller: harness.controller }
    property QtObject document: QtObject { property string id: "book" }
    property QtObject otherDocument: QtObject { property string id: "notes" }

    property SelectionConversion selection: SelectionConversion {
        sceneView: harness.sceneView
        onConverted: harness.converted += 1
    }
    property PageConversion pages: PageConversion {
        document: harness.document
        pageNumber: 4
        pages: [2, 3]
        onPlaced: page => harness.placed = harness.placed.concat([page])
    }

    property Component jobMaker: Component {
        QtObject {
            property int status: 0
            property int newPage: 6
            property int applied: 0
            signal finished()
            function formattedTextToClipboardText() { return "the words" }
            function applyFormattedTextToDocument() { applied += 1; return true }
        }
    }
    function job(status) { return jobMaker.createObject(harness, { status: status }) }
}
)";

class ConversionQml : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        engine = new QQmlEngine;
        // Lets the harness's import of client.handwritingconversion be looked up among the modules
        // in the program's resources.
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        recognizer = make(kRecognizer);
        settings = make(kSettings);
        clipboard = make(kClipboard);
        documentController = make(kDocumentController);
        // Once for the whole run: a registration stays until the program ends.
        qmlRegisterUncreatableType<RecognitionJob>("com.corvantine", 1, 0, "RecognitionJob",
                                                   QStringLiteral("made by the recognizer"));
        qmlRegisterSingletonInstance("com.corvantine", 1, 0, "Recognizer", recognizer);
        qmlRegisterSingletonInstance("com.corvantine", 1, 0, "Settings", settings);
        qmlRegisterSingletonInstance("com.corvantine", 1, 0, "Clipboard", clipboard);
        qmlRegisterSingletonInstance("pefm.libs.library", 1, 0, "DocumentController",
                                     documentController);
    }
    static void TearDownTestSuite()
    {
        delete engine;
        engine = nullptr;
    }

    void SetUp() override
    {
        for (QObject *standIn : {recognizer, settings, clipboard, documentController})
            ASSERT_NE(standIn, nullptr);
        // A null of the type that the three job properties hold. The jobs of an earlier test were
        // children of that test's harness and went with it.
        const QVariant none = QVariant::fromValue<QObject *>(nullptr);
        recognizer->setProperty("recognitionJob", none);
        recognizer->setProperty("selectionToolJob", none);
        recognizer->setProperty("nextJob", none);
        recognizer->setProperty("aborts", 0);
        clipboard->setProperty("text", QString());
        documentController->setProperty("calls", QVariantList());
        // Made last, so the conversions' first bindings see a recognizer without a job.
        harness.reset(make(kHarness));
        ASSERT_TRUE(harness);
    }
    // A QML warning fails the test even when the values it compared were right. The check comes
    // before the harness is destroyed, so it covers the test itself and not the clearing up.
    void TearDown() override { EXPECT_TRUE(warnings.take().isEmpty()); }

    // Gives an object without a parent, which the caller then holds. A failure is reported with
    // the component's own error text and comes back as null; EXPECT is used because ASSERT cannot
    // stand in a function that returns a value.
    static QObject *make(const char *qml)
    {
        QQmlComponent component(engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/conversion-qml-test.qml")));
        QObject *made = component.create();
        EXPECT_NE(made, nullptr) << component.errorString().toStdString();
        return made;
    }
    QObject *object(const char *name) const { return harness->property(name).value<QObject *>(); }
    // An untyped QML function takes and returns var, so the call has to pass QVariant both ways.
    // The job becomes a child of the harness and lives no longer than it.
    QObject *job(int status) const
    {
        QVariant made;
        EXPECT_TRUE(QMetaObject::invokeMethod(harness.get(), "job", Q_RETURN_ARG(QVariant, made),
                                              Q_ARG(QVariant, status)));
        return made.value<QObject *>();
    }
    // Works for signals too: invoking one by its name emits it, and the handlers on this thread
    // have run when the call returns.
    static void call(QObject *target, const char *function)
    {
        EXPECT_TRUE(QMetaObject::invokeMethod(target, function)) << function;
    }
    // The status is set before the signal, so a handler of finished already finds how the job
    // ended.
    static void finish(QObject *finishedJob, int status)
    {
        finishedJob->setProperty("status", status);
        call(finishedJob, "finished");
    }

    static inline QQmlEngine *engine = nullptr;
    static inline QObject *recognizer = nullptr;
    static inline QObject *settings = nullptr;
    static inline QObject *clipboard = nullptr;
    static inline QObject *documentController = nullptr;
    qztest::QmlWarnings warnings;
    // Declared after the warnings collector, so it is destroyed before it.
    std::unique_ptr<QObject> harness;
};

// What happens to the selection between the start of its conversion and its end.
enum class Meanwhile { Nothing, AreaSelected, SelectionCleared, AnotherPage, Dismissed };

// One course of a selection's conversion and what must be seen after it. In the table,
// strokesLeave is true only where onClipboard is, but not the other way round: text may be copied
// while the strokes have to stay.
struct SelectionRow
{
    // Also becomes the last part of the test's name, so it must be unique in its table and hold
    // only letters, digits and underscores.
    const char *name;
    // The job's status when the start returns, and the one it finishes with after that.
    int atStart;
    // Used only when atStart is kProcessing; the other rows repeat atStart here.
    int finishedWith;
    Meanwhile meanwhile;
    bool onClipboard;
    bool strokesLeave;
    // The bar under the page still follows the job: it failed, or read nothing.
    bool jobShown;
};

// GoogleTest finds this through the row's namespace and prints the name where it would otherwise
// dump the row's bytes.
void PrintTo(const SelectionRow &row, std::ostream *os)
{
    *os << row.name;
}

class SelectionConversionQml : public ConversionQml,
                               public testing::WithParamInterface<SelectionRow>
{ };

// Starts a conversion, lets one thing happen to the selection, ends the job, then looks at the
// clipboard, the strokes, the bar and the aborts. For AnotherAreaSelected the finished job puts
// "the words" on the clipboard, but converted stays 0, since the selection is no longer the one
// that was read.
TEST_P(SelectionConversionQml, StrokesLeaveOnlyOnceTheirTextIsOnTheClipboard)
{
    const SelectionRow &row = GetParam();
    QObject *conversion = object("selection");
    QObject *started = job(row.atStart);
    // Has to come before convert, because the recognizer takes nextJob as its job at the moment of
    // the start.
    recognizer->setProperty("nextJob", QVariant::fromValue(started));
    call(conversion, "convert");
    switch (row.meanwhile) {
    case Meanwhile::Nothing:
        break;
    case Meanwhile::AreaSelected:
        call(object("controller"), "areaSelected");
        break;
    case Meanwhile::SelectionCleared:
        call(object("controller"), "selectionCleared");
        break;
    case Meanwhile::AnotherPage:
        // Neither controller sends a signal here, so the conversion can learn of the other page
        // only from the changed property.
        object("sceneView")
            ->setProperty("controller", QVariant::fromValue(object("otherController")));
        break;
    case Meanwhile::Dismissed:
        call(conversion, "dismiss");
        break;
    }
    // A job that had ended when the start returned sends no finished at all, so in those rows the
    // conversion has to act on the status it finds.
    if (row.atStart == kProcessing)
        finish(started, row.finishedWith);

    EXPECT_EQ(clipboard->property("text").toString(),
              row.onClipboard ? QStringLiteral("the words") : QString());
    EXPECT_EQ(harness->property("converted").toInt(), row.strokesLeave ? 1 : 0);
    // Compared with this row's own job, so both no job and a different one count as not shown.
    EXPECT_EQ(conversion->property("job").value<QObject *>() == started, row.jobShown);
    // Only dismissing aborts: a changed selection or page leaves the job running, and its text is
    // still copied.
    EXPECT_EQ(recognizer->property("aborts").toInt(),
              row.meanwhile == Meanwhile::Dismissed ? 1 : 0);
}

// The three flags at the end of a row are onClipboard, strokesLeave and jobShown, in that order.
INSTANTIATE_TEST_SUITE_P(
    Selections, SelectionConversionQml,
    testing::Values(
        SelectionRow {"Read", kProcessing, kDone, Meanwhile::Nothing, true, true, false},
        SelectionRow {"ReadInsideTheStart", kDone, kDone, Meanwhile::Nothing, true, true, false},
        SelectionRow {"AnotherAreaSelected", kProcessing, kDone, Meanwhile::AreaSelected, true,
                      false, false},
        SelectionRow {"SelectionCleared", kProcessing, kDone, Meanwhile::SelectionCleared, true,
                      false, false},
        SelectionRow {"AnotherPageShown", kProcessing, kDone, Meanwhile::AnotherPage, true, false,
                      false},
        SelectionRow {"Failed", kProcessing, kError, Meanwhile::Nothing, false, false, true},
        SelectionRow {"NothingToRead", kError, kError, Meanwhile::Nothing, false, false, true},
        SelectionRow {"Dismissed", kProcessing, kDone, Meanwhile::Dismissed, false, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

// The recognizer only notes the arguments and makes no job, so this covers the start alone. The
// harness's pages [2, 3] are joined to "2,3", and the language comes from the settings.
TEST_F(ConversionQml, APagesConversionStartsWithThePagesAndTheLanguage)
{
    call(object("pages"), "convert");
    EXPECT_EQ(recognizer->property("started").toStringList(),
              QStringList({"book", "2,3", "en_GB"}));
}

// What happens between a page's job finishing and the new page being in the document.
enum class BeforeAdded { Nothing, FinishedAgain, AnotherDocumentShown, NewerJob };

// One course of a page conversion. A page can be added without its text being applied, as in
// ANewerJobStarted, where a newer job takes over between the request and the page's arrival.
struct PageRow
{
    const char *name;
    int finishedWith;
    bool withDocument;
    BeforeAdded before;
    // The page added for the text, its text applied, and the page the view is to show (-1:
    // none of this document).
    bool added;
    bool applied;
    // The pages that the placed signal carried, in order; an empty list means that it was not
    // sent, which differs from {-1}.
    std::vector<int> placed;
};

void PrintTo(const PageRow &row, std::ostream *os)
{
    *os << row.name;
}

class PageConversionQml : public ConversionQml, public testing::WithParamInterface<PageRow>
{ };

// In the row Placed, the job finishes with newPage 6 while document "book" shows page 4, so one
// page is asked for as "book 6  4". Once that page is reported as added, the text is applied and
// placed carries 6.
TEST_P(PageConversionQml, APagesTextLandsOnceOnANewPage)
{
    const PageRow &row = GetParam();
    QObject *conversion = object("pages");
    if (!row.withDocument)
        conversion->setProperty("document", QVariant());
    QObject *running = job(kProcessing);
    // Handed over while still processing, so the conversion can connect to the job before its
    // finished is sent.
    recognizer->setProperty("recognitionJob", QVariant::fromValue(running));
    finish(running, row.finishedWith);
    switch (row.before) {
    case BeforeAdded::Nothing:
        break;
    case BeforeAdded::FinishedAgain:
        // The page has been asked for but not yet added; the second signal must not ask for
        // another.
        call(running, "finished");
        break;
    case BeforeAdded::AnotherDocumentShown:
        conversion->setProperty("document", QVariant::fromValue(object("otherDocument")));
        break;
    case BeforeAdded::NewerJob:
        recognizer->setProperty("recognitionJob", QVariant::fromValue(job(kProcessing)));
        break;
    }
    const QStringList calls = documentController->property("calls").toStringList();
    // The two spaces enclose an empty template, which join turns into nothing. A fatal check,
    // because finish below relies on a callback that only a recorded request leaves behind.
    ASSERT_EQ(calls, row.added ? QStringList({"book 6  4"}) : QStringList());
    if (row.added)
        call(documentController, "finish");
    // A count and not a flag, so text applied twice in FinishedTwice would show as 2.
    EXPECT_EQ(running->property("applied").toInt(), row.applied ? 1 : 0);
    std::vector<int> placed;
    for (const QVariant &page : harness->property("placed").toList())
        placed.push_back(page.toInt());
    EXPECT_EQ(placed, row.placed);
}

// With AnotherDocumentShown the text still goes to the document it was read from, and only the
// page to show changes to -1. Failed and NoDocument must not even ask for a page.
INSTANTIATE_TEST_SUITE_P(
    Pages, PageConversionQml,
    testing::Values(
        PageRow {"Placed", kDone, true, BeforeAdded::Nothing, true, true, {6}},
        PageRow {"FinishedTwice", kDone, true, BeforeAdded::FinishedAgain, true, true, {6}},
        PageRow {"AnotherDocumentShown",
                 kDone,
                 true,
                 BeforeAdded::AnotherDocumentShown,
                 true,
                 true,
                 {-1}},
        PageRow {"ANewerJobStarted", kDone, true, BeforeAdded::NewerJob, true, false, {}},
        PageRow {"Failed", kError, true, BeforeAdded::Nothing, false, false, {}},
        PageRow {"NoDocument", kDone, false, BeforeAdded::Nothing, false, false, {}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
