// The scene view over a real notebook and its worker: binding, the status machine, what it
// makes of a ready page and lets go of again, its geometry wiring, keys and input-method
// text.

#include "sceneview-test-support.h"

#include "sceneview/clientsceneviewport.h"

#include "testsupport/category-log.h"
#include "testsupport/qstring-print.h"

#include "scene/text/scenetextitem.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using viewtest::NotebookFixture;
using viewtest::waitForStatus;
using viewtest::waitUntilShown;

// A desktop view of 800 x 600 that records its status changes.
struct ViewUnderTest
{
    // Type, size and tile size are set before a test binds a document, so the first tile set is
    // already made for an 800 x 600 view with 256 pixel tiles. The connection captures this, which
    // stays valid because the struct can be neither copied nor moved: the unique_ptr rules out
    // copies, and the declared destructor means no move constructor is generated.
    ViewUnderTest()
    {
        view = std::make_unique<SceneView>();
        view->setViewportType(SceneView::ClientViewport);
        view->setSize(QSizeF(800, 600));
        view->setTileSize(QSize(256, 256));
        QObject::connect(view.get(), &SceneView::statusChanged, view.get(),
                         [this] { statuses.push_back(view->status()); });
    }
    // The view has to go while the status list still exists. Members are destroyed in reverse
    // order, so without this reset the list would die first, and a status change emitted during
    // the view's destruction would write into it.
    ~ViewUnderTest() { view.reset(); }

    // Tests declare the notebook before this struct, so the view is destroyed before the notebook
    // finishes its worker and drops the document.
    std::unique_ptr<SceneView> view;
    std::vector<SceneView::Status> statuses;
};

// Statuses as text, so that a failing row prints them.
std::string statusText(const std::vector<SceneView::Status> &statuses)
{
    // A space follows each name, the last one too: Updating and then Active gives "Updating Active
    // ", and no status at all gives an empty text. Expected strings in the rows need the same
    // trailing space.
    std::string text;
    for (SceneView::Status status : statuses)
        text += QMetaEnum::fromType<SceneView::Status>().valueToKey(status) + std::string(" ");
    return text;
}

QString viewPageText(DocumentWorker *worker, const QString &pageId)
{
    // The callback writes into this local by reference, so it must have run by the time runOnScene
    // returns. A page without root text leaves it empty, which looks the same here as a page whose
    // text has no characters.
    QString text;
    tiletest::runOnScene(
        *worker, pageId,
        [&](Scene &scene) {
            if (scene.rootText())
                text = scene.rootText()->textAt(0, scene.rootText()->length());
        },
        false);
    return text;
}

TEST(SceneViewBinding, AReadyPageGetsItsControllerThenItsTilesAndViewport)
{
    NotebookFixture notebook;
    ViewUnderTest under;
    SceneView &view = *under.view;
    // Created before anything is bound, so the single change counted at the end covers the whole
    // way from the unbound view to the shown page: the flag falls from true to false once.
    QSignalSpy awaiting(&view, &SceneView::awaitingInitialTileSetChanged);
    EXPECT_TRUE(view.awaitingInitialTileSet());
    view.setDocumentWrapper(notebook.wrapper.get());
    ASSERT_TRUE(view.worker());
    // The wrapper alone already gives the view its worker, but no page is being loaded until a
    // page id is set as well.
    EXPECT_EQ(view.status(), SceneView::Inactive);
    EXPECT_EQ(view.pageStatus(), Page::StatusCode::None);

    view.setPageId(notebook.pageId(0));
    ASSERT_TRUE(waitUntilShown(view));
    // The recorded list starts with Updating: setting the wrapper added no entry, and Inactive is
    // the state the view began in, not a change.
    EXPECT_EQ(statusText(under.statuses), "Updating Active ");
    EXPECT_EQ(view.pageStatus(), Page::StatusCode::Ready);
    ASSERT_TRUE(view.controller() && view.tileManager() && view.viewport());
    EXPECT_EQ(view.tileManager()->pageId(), notebook.pageId(0));
    EXPECT_EQ(view.viewport()->parentItem(), &view);
    EXPECT_EQ(view.viewport()->size(), QSizeF(800, 600));
    // The cast relies on the fixture having chosen ClientViewport. The viewport must draw from the
    // same tile manager that the view exposes, or moves made through the view would not reach the
    // screen.
    EXPECT_EQ(qobject_cast<ClientSceneViewport *>(view.viewport())->tileManager(),
              view.tileManager());
    EXPECT_EQ(view.tileManager()->tileSize(), QSize(256, 256));
    EXPECT_EQ(awaiting.count(), 1);

    // A note page on the desktop is shown from its top at scale 1.
    EXPECT_TRUE(view.isNotePage());
    // At scale 1 a view 600 high has its centre 300 below its top edge, so a top edge at 0 gives y
    // = 300; x = 0 is the middle of the page.
    EXPECT_EQ(view.tileManager()->center(), QPointF(0, 300));
    EXPECT_EQ(view.tileManager()->scale(), 1.0);
    EXPECT_EQ(view.defaultCenter(), QPointF(0, 300));
    EXPECT_EQ(view.penScale(), 1.0);

    // Later pending tiles no longer count.
    view.tileManager()->moveViewBy(QPointF(0, 100));
    EXPECT_FALSE(view.awaitingInitialTileSet());
}

TEST(SceneViewBinding, WithoutAPageIdTheViewStaysInactiveAndLoadsNothing)
{
    NotebookFixture notebook;
    ViewUnderTest under;
    under.view->setDocumentWrapper(notebook.wrapper.get());
    // Settling lets a load that was wrongly queued run and report back. Checked straight after the
    // binding, the expectations below would hold even if a load were on its way.
    ASSERT_TRUE(NotebookFixture::settle(under.view->worker()));
    EXPECT_EQ(under.view->status(), SceneView::Inactive);
    EXPECT_EQ(under.view->pageStatus(), Page::StatusCode::None);
    EXPECT_EQ(under.view->controller(), nullptr);
    // An id the worker does not know is not asked for either.
    under.view->setPageId(QStringLiteral("not-a-page"));
    ASSERT_TRUE(NotebookFixture::settle(under.view->worker()));
    EXPECT_EQ(under.view->pageStatus(), Page::StatusCode::None);
    // An empty list is stricter than a final Inactive: it also rules out a short trip through
    // Updating for the unknown id.
    EXPECT_TRUE(under.statuses.empty());
}

// Each row starts from a view that shows the first page.
TEST(SceneViewBinding, ChangesOfPageAndDocument)
{
    struct Row
    {
        const char *name;
        // Runs after the first page is fully shown, and may destroy parts of the notebook fixture,
        // such as its wrapper.
        std::function<void(SceneView &, NotebookFixture &)> change;
        // The statuses the change goes through until the view settles.
        const char *statuses;
        bool controllerReplaced;
        // The page shown afterwards, -1 for none.
        int shownPage;
    };
    // In the second row the other wrapper dies as soon as the lambda returns. The view must
    // therefore have stayed with the notebook's wrapper: had it switched, the wrapper's
    // destruction would let go of the page, as in the row that destroys the wrapper.
    const Row rows[] = {
        {"the same page id",
         [](SceneView &view, NotebookFixture &n) { view.setPageId(n.pageId(0)); }, "", false, 0},
        {"another wrapper of the same document",
         [](SceneView &view, NotebookFixture &n) {
             QmlDocumentWrapper other(n.document);
             view.setDocumentWrapper(&other);
         },
         "", false, 0},
        {"another page", [](SceneView &view, NotebookFixture &n) { view.setPageId(n.pageId(1)); },
         "Inactive Updating Active ", true, 1},
        {"the wrapper destroyed", [](SceneView &, NotebookFixture &n) { n.wrapper.reset(); },
         "Inactive ", true, -1},
        {"no document",
         [](SceneView &view, NotebookFixture &) { view.setDocumentWrapper(nullptr); }, "Inactive ",
         true, -1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Built anew for each row, since a row may leave the notebook without its wrapper or the
        // view without a document.
        NotebookFixture notebook;
        ViewUnderTest under;
        SceneView &view = *under.view;
        ASSERT_TRUE(viewtest::showPage(view, notebook, 0));
        // Drops the "Updating Active " of the first showing; the spies are likewise created only
        // now, so that they count the change alone.
        under.statuses.clear();
        QSignalSpy controllers(&view, &SceneView::controllerChanged);
        QSignalSpy pageIds(&view, &SceneView::pageIdChanged);
        QSignalSpy wrappers(&view, &SceneView::documentWrapperChanged);
        SceneController *before = view.controller();

        row.change(view, notebook);
        // For an unchanged page the wait succeeds at once. For another page it is only meaningful
        // because setPageId leaves Active before it returns; otherwise the old page would satisfy
        // it. Rows that end without a page have no tiles to wait for and just let pending events
        // arrive.
        if (row.shownPage >= 0) {
            ASSERT_TRUE(waitUntilShown(view));
        } else {
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(statusText(under.statuses), row.statuses);
        // Replacement is judged by the signal and not by comparing pointers, because the old
        // controller may be gone by now and a new one could be allocated at the same address.
        EXPECT_EQ(controllers.count() > 0, row.controllerReplaced);
        if (!row.controllerReplaced) {
            EXPECT_EQ(view.controller(), before);
            EXPECT_EQ(pageIds.count() + wrappers.count(), 0);
        }
        if (row.shownPage >= 0) {
            EXPECT_EQ(view.tileManager()->pageId(), notebook.pageId(row.shownPage));
        } else {
            EXPECT_EQ(view.controller(), nullptr);
            EXPECT_EQ(view.tileManager(), nullptr);
            EXPECT_EQ(view.viewport(), nullptr);
            EXPECT_EQ(view.worker(), nullptr);
            EXPECT_EQ(view.documentWrapper(), nullptr);
            // Letting go resets the view to what it was before its first binding, including the
            // wait for an initial tile set, so that a later page starts with that wait again.
            EXPECT_EQ(view.pageStatus(), Page::StatusCode::None);
            EXPECT_TRUE(view.awaitingInitialTileSet());
        }
    }
}

// The page status as the worker reports it, one report after the other.
TEST(SceneViewBinding, StatusReportsOfTheWorker)
{
    // One view serves all rows, and each row starts from the state the row before it left. "The
    // same error again" is only a repetition because of its predecessor, so rows can't be
    // reordered or removed alone.
    NotebookFixture notebook;
    ViewUnderTest under;
    SceneView &view = *under.view;
    ASSERT_TRUE(viewtest::showPage(view, notebook, 0));
    under.statuses.clear();
    QSignalSpy pageStatus(&view, &SceneView::pageStatusChanged);

    struct Row
    {
        const char *name;
        int page;
        Page::Status status;
        // What the view should hold after the report, which need not be the code reported: an
        // error of page 1 leaves a view of page 0 at Ready.
        Page::StatusCode code;
        // The signal stands for code and message together: the same LoadError with "worse" in
        // place of "broken" counts as a change, though the view's own status doesn't move.
        int pageStatusSignals;
        const char *statuses;
    };
    const Row rows[] = {
        {"another page's error",
         1,
         {Page::StatusCode::LoadError, "broken"},
         Page::StatusCode::Ready,
         0,
         ""},
        {"an error of the page",
         0,
         {Page::StatusCode::LoadError, "broken"},
         Page::StatusCode::LoadError,
         1,
         "Inactive "},
        {"the same error again",
         0,
         {Page::StatusCode::LoadError, "broken"},
         Page::StatusCode::LoadError,
         0,
         ""},
        {"the same code with another message",
         0,
         {Page::StatusCode::LoadError, "worse"},
         Page::StatusCode::LoadError,
         1,
         ""},
        {"ready again",
         0,
         {Page::StatusCode::Ready, ""},
         Page::StatusCode::Ready,
         1,
         "Updating Active "},
        {"locked", 0, {Page::StatusCode::Locked, ""}, Page::StatusCode::Locked, 1, "Inactive "},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        pageStatus.clear();
        under.statuses.clear();
        // The worker's signal is emitted by hand, without any real failure. Apart from the row
        // that waits, no events are processed before the checks, so the view has to take in the
        // report within this call.
        Q_EMIT view.worker()->pageStatusChanged(notebook.pageId(row.page), row.status);
        // Only a return to Ready builds a controller and tiles again, which takes time. The first
        // row also expects Ready, but with no signal, as nothing was torn down.
        if (row.code == Page::StatusCode::Ready && row.pageStatusSignals > 0) {
            ASSERT_TRUE(waitUntilShown(view));
        }
        EXPECT_EQ(view.pageStatus(), row.code);
        EXPECT_EQ(pageStatus.count(), row.pageStatusSignals);
        EXPECT_EQ(statusText(under.statuses), row.statuses);
        EXPECT_EQ(view.controller() != nullptr, row.code == Page::StatusCode::Ready);
    }
    // The text of the load error has not outlived the later reports, which carried no message.
    EXPECT_EQ(view.pageStatusDetails(), QString());
}

TEST(SceneViewBinding, APageRemovedUnderTheViewIsLetGo)
{
    NotebookFixture notebook;
    ViewUnderTest under;
    SceneView &view = *under.view;
    // The second of the notebook's two pages is shown and then deleted, so the document still has
    // a page left while the view has none.
    ASSERT_TRUE(viewtest::showPage(view, notebook, 1));
    QSignalSpy awaiting(&view, &SceneView::awaitingInitialTileSetChanged);
    QSignalSpy tileManagers(&view, &SceneView::tileManagerChanged);

    view.worker()->requestDeletePages({1});
    ASSERT_TRUE(waitForStatus(view, SceneView::Inactive));
    EXPECT_EQ(view.pageStatus(), Page::StatusCode::None);
    EXPECT_EQ(view.controller(), nullptr);
    EXPECT_EQ(view.tileManager(), nullptr);
    EXPECT_EQ(tileManagers.count(), 1);
    // One change, from false back to true, since the view had its first tile set when the spies
    // were created.
    EXPECT_EQ(awaiting.count(), 1);
    EXPECT_TRUE(view.awaitingInitialTileSet());
    // It stays so: the page is not asked for again.
    ASSERT_TRUE(NotebookFixture::settle(view.worker()));
    EXPECT_EQ(view.status(), SceneView::Inactive);
}

TEST(SceneViewBinding, DestroyingAnActiveViewEmitsNothing)
{
    NotebookFixture notebook;
    ViewUnderTest under;
    ASSERT_TRUE(viewtest::showPage(*under.view, notebook, 0));
    QSignalSpy status(under.view.get(), &SceneView::statusChanged);
    QSignalSpy tiles(under.view.get(), &SceneView::tileManagerChanged);
    // A QPointer turns null when its object is destroyed, so the last check shows that the
    // viewport is gone when reset returns and does not wait for a later turn of the event loop.
    QPointer<QQuickItem> viewport = under.view->viewport();
    under.view.reset();
    EXPECT_EQ(status.count(), 0);
    EXPECT_EQ(tiles.count(), 0);
    EXPECT_TRUE(viewport.isNull());
}

// The page text's layout follows the view's width.
TEST(SceneViewLayout, TheControllerGetsTheLayoutOfTheViewWidth)
{
    NotebookFixture notebook;
    ViewUnderTest under;
    SceneView &view = *under.view;
    ASSERT_TRUE(viewtest::showPage(view, notebook, 0));
    QSignalSpy announced(view.controller(), &SceneController::viewPreferredTextLayoutChanged);
    using Layout = SceneTextItem::PreferredLayout;
    struct Row
    {
        double width;
        Layout layout;
    };
    for (const Row row :
         {Row {999.9, Layout::Narrow}, Row {1000, Layout::Medium}, Row {1499, Layout::Medium},
          Row {1500, Layout::Wide}, Row {640, Layout::Narrow}}) {
        SCOPED_TRACE(row.width);
        announced.clear();
        view.setWidth(row.width);
        EXPECT_EQ(view.controller()->viewPreferredTextLayout(), row.layout);
        // One announcement is expected for each new width, even when the layout stays the same:
        // 800 to 999.9 is Narrow both times, and 1000 to 1499 is Medium both times. Nothing is
        // waited for, so the controller learns of the width within setWidth.
        EXPECT_EQ(announced.count(), 1);
    }
}

TEST(SceneViewGeometryWiring, VisibilityRefreshAndExteriorMode)
{
    NotebookFixture notebook;
    ViewUnderTest under;
    SceneView &view = *under.view;
    ASSERT_TRUE(viewtest::showPage(view, notebook, 0));
    // The reference holds for the whole test because neither page nor document changes; letting go
    // of the page would take the manager away.
    SceneTileManager &manager = *view.tileManager();

    view.setVisible(false);
    EXPECT_TRUE(manager.preloading());
    view.setVisible(true);
    EXPECT_FALSE(manager.preloading());

    view.setTileRefreshInterval(250);
    EXPECT_TRUE(manager.preservingTiles());
    view.setTileRefreshInterval(0);
    EXPECT_FALSE(manager.preservingTiles());

    QSignalSpy mode(&view, &SceneView::sceneExteriorModeChanged);
    // With this note page shown the request is turned down silently: the mode stays IncludeMargin
    // and no change is announced.
    view.setSceneExteriorMode(SceneView::ExcludeMargin);
    EXPECT_EQ(view.sceneExteriorMode(), SceneView::IncludeMargin);
    EXPECT_EQ(mode.count(), 0);

    // A note page takes an overscroll margin.
    view.setTopOverscrollMargin(40);
    EXPECT_EQ(view.topOverscrollMargin(), 40);
}

TEST(SceneViewGeometryWiring, ANotePageOpensAtItsSavedScrollPosition)
{
    NotebookFixture notebook;
    // Set before the page is shown, since opening is when it is used. The saved value is the lower
    // edge of the view: 1000 less half the height of 600 gives a centre at y = 700.
    notebook.document->setScrollPosition(0, 1000);
    ViewUnderTest under;
    ASSERT_TRUE(viewtest::showPage(*under.view, notebook, 0));
    EXPECT_EQ(under.view->tileManager()->center(), QPointF(0, 700));
}

// Two size changes before a frame cost one resize, which keeps the top edge in place.
TEST(SceneViewGeometryWiring, ResizesWaitForThePolish)
{
    NotebookFixture notebook;
    // Qt Quick polishes only items that belong to a window, so without one the deferred resize
    // would never run. The window is declared before the view and thus outlives it.
    QQuickWindow window;
    window.resize(800, 600);
    ViewUnderTest under;
    SceneView &view = *under.view;
    view.setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(viewtest::showPage(view, notebook, 0));
    // Capturing starts once the page is shown, which keeps any resize made while loading out of
    // the count.
    qztest::CategoryLogCapture log("qz.ui.sceneview", true);
    view.setSize(QSizeF(700, 500));
    view.setSize(QSizeF(600, 400));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return view.tileManager()->viewportSize() == QSize(600, 400); }, 5000));
    // Resizes are counted by the wording of the view's debug line, so rewording that message makes
    // this test fail with a count of 0.
    int resizes = 0;
    for (const QString &message : log.messages(QtDebugMsg))
        resizes += message.contains("resizing viewport") ? 1 : 0;
    EXPECT_EQ(resizes, 1);
    // The top edge was at 300 - 600 / 2 = 0 and stays there; at scale 1 the new height of 400 puts
    // the centre at 200.
    EXPECT_EQ(view.tileManager()->center(), QPointF(0, 200));
    EXPECT_EQ(view.viewport()->size(), QSizeF(600, 400));
}

TEST(SceneViewKeys, MappedKeysAreAcceptedAndEmittedOnceOthersTravelOn)
{
    NotebookFixture notebook;
    ViewUnderTest under;
    SceneView &view = *under.view;
    // Fixed, so that the expected shortcuts don't depend on the platform the test runs on.
    view.keyHandler()->setFlavor(SceneKeyHandler::Windows);
    QSignalSpy actions(&view, &SceneView::sceneKeyActionReceived);
    struct Row
    {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool accepted;
        SceneKeyHandlerAction::Type type;
        // The key symbol that X11 gives with the key, 0 for none.
        quint32 nativeKey = 0;
    };
    // Ctrl with a letter arrives with a control character as its text. Ctrl+D shows that having
    // such a text is not enough to count as typing: with no mapping for it, the key is left to
    // others, unlike the plain q.
    const Row rows[] = {
        {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, "\x1a", true, SceneKeyHandlerAction::Undo},
        {"Ctrl+Y", Qt::Key_Y, Qt::ControlModifier, "\x19", true, SceneKeyHandlerAction::Redo},
        {"a letter", Qt::Key_Q, Qt::NoModifier, "q", true, SceneKeyHandlerAction::KeyStroke},
        {"Ctrl+D", Qt::Key_D, Qt::ControlModifier, "\x04", false, SceneKeyHandlerAction::None},
        {"a key without text", Qt::Key_F5, Qt::NoModifier, "", false, SceneKeyHandlerAction::None},
        {"the right Super key", Qt::Key_Super_R, Qt::NoModifier, "", true,
         SceneKeyHandlerAction::SelectionToolToggle},
        // X11 names both Super keys Meta while Super is the Meta modifier.
        {"the right Super key as X11 gives it", Qt::Key_Meta, Qt::NoModifier, "", true,
         SceneKeyHandlerAction::SelectionToolToggle, 0xffec},
        {"the left Super key as X11 gives it", Qt::Key_Meta, Qt::NoModifier, "", false,
         SceneKeyHandlerAction::None, 0xffeb},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        actions.clear();
        // The native key symbol goes in as the event's virtual key; it is the only thing that
        // tells the two Meta rows apart.
        QKeyEvent press(QEvent::KeyPress, row.key, row.modifiers, 0, row.nativeKey, 0, row.text);
        QCoreApplication::sendEvent(&view, &press);
        // A key event starts out accepted, so a false here means that the view explicitly ignored
        // it and it can travel on to the parent.
        EXPECT_EQ(press.isAccepted(), row.accepted);
        ASSERT_EQ(actions.count(), row.accepted ? 1 : 0);
        if (row.accepted) {
            EXPECT_EQ(actions.at(0).at(0).value<SceneKeyHandlerAction>().type, row.type);
        }
        // processKey takes no native symbol, so the rows that depend on one can only be checked
        // through a real event.
        if (row.nativeKey == 0) {
            EXPECT_EQ(
                view.processKey(static_cast<Qt::Key>(row.key), row.modifiers, false, row.text).type,
                row.type);
        }
        QKeyEvent release(QEvent::KeyRelease, row.key, row.modifiers, row.text);
        QCoreApplication::sendEvent(&view, &release);
        // Holds for mapped keys as well: the view acts on the press and passes on every release in
        // these rows.
        EXPECT_FALSE(release.isAccepted());
    }
}

// Input-method text reaches the page text; what the input method asks is answered from the
// controller's cursor; and none of the text reaches a log line.
TEST(SceneViewInputMethod, CommitsPreeditsAndQueries)
{
    NotebookFixture notebook;
    ViewUnderTest under;
    SceneView &view = *under.view;
    // Input hints are answered even with no page, whereas queries about text yield an invalid
    // value until there is a controller to ask.
    EXPECT_EQ(view.inputMethodQuery(Qt::ImHints).toInt(),
              int(Qt::ImhMultiLine | Qt::ImhNoTextHandles));
    EXPECT_FALSE(view.inputMethodQuery(Qt::ImEnabled).toBool());
    EXPECT_FALSE(view.inputMethodQuery(Qt::ImSurroundingText).isValid());
    // Dropped before a controller exists.
    QInputMethodEvent early(QString(), {});
    early.setCommitString(QStringLiteral("x"));
    // The later comparison with exactly "Zqwv" also shows that this x was dropped and not kept
    // back for the page.
    QCoreApplication::sendEvent(&view, &early);

    ASSERT_TRUE(viewtest::showPage(view, notebook, 0));
    EXPECT_TRUE(view.inputMethodQuery(Qt::ImEnabled).toBool());
    // The page has no text yet: the first commit starts it.
    DocumentWorker *worker = view.worker();

    qztest::CategoryLogCapture log("qz.ui.sceneview", true);
    QInputMethodEvent first(QString(), {});
    first.setCommitString(QStringLiteral("Zq"));
    QCoreApplication::sendEvent(&view, &first);
    // Two events of one turn share one transaction.
    QInputMethodEvent second(QString(), {});
    second.setCommitString(QStringLiteral("wv"));
    QCoreApplication::sendEvent(&view, &second);
    ASSERT_TRUE(NotebookFixture::settle(worker));
    EXPECT_EQ(viewPageText(worker, notebook.pageId(0)), QStringLiteral("Zqwv"));

    // The cursor attribute puts the cursor at position 2, behind both composed characters.
    QInputMethodEvent composing(QStringLiteral("jk"),
                                {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, 2, 1)});
    QCoreApplication::sendEvent(&view, &composing);
    ASSERT_TRUE(NotebookFixture::settle(worker));
    QInputMethodEvent done(QString(), {});
    // Committing the composed text must replace the preedit: the page ends as "Zqwvjk", with jk in
    // it once.
    done.setCommitString(QStringLiteral("jk"));
    QCoreApplication::sendEvent(&view, &done);
    ASSERT_TRUE(NotebookFixture::settle(worker));
    EXPECT_EQ(viewPageText(worker, notebook.pageId(0)), QStringLiteral("Zqwvjk"));

    EXPECT_EQ(view.inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("Zqwvjk"));
    // The cursor stands behind the last of the six characters, which is why all the text lies
    // before it and none after it.
    EXPECT_EQ(view.inputMethodQuery(Qt::ImCursorPosition).toInt(), 6);
    EXPECT_EQ(view.inputMethodQuery(Qt::ImTextBeforeCursor).toString(), QStringLiteral("Zqwvjk"));
    EXPECT_EQ(view.inputMethodQuery(Qt::ImTextAfterCursor).toString(), QString());
    EXPECT_EQ(view.inputMethodQuery(Qt::ImCurrentSelection).toString(), QString());
    EXPECT_EQ(view.inputMethodQuery(Qt::ImCursorRectangle, {}).toRectF(),
              QRectF(2147483647, 2147483647, 0, 0));
    EXPECT_EQ(view.inputMethodQuery(Qt::ImEnterKeyType).toInt(), int(Qt::EnterKeyReturn));

    // A page shown read-only takes none.
    view.setImReadOnly(true);
    QInputMethodEvent refused(QString(), {});
    refused.setCommitString(QStringLiteral("no"));
    QCoreApplication::sendEvent(&view, &refused);
    // Waiting matters for a refusal too: read at once, the text would be unchanged even if the
    // commit had been queued.
    ASSERT_TRUE(NotebookFixture::settle(worker));
    EXPECT_EQ(viewPageText(worker, notebook.pageId(0)), QStringLiteral("Zqwvjk"));

    QKeyEvent typed(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier, QStringLiteral("m"));
    QCoreApplication::sendEvent(&view, &typed);
    // Without any captured message the loop below would pass without having checked anything.
    ASSERT_FALSE(log.messages(QtDebugMsg).isEmpty());
    for (const QString &message : log.messages(QtDebugMsg)) {
        // These letter pairs don't occur in ordinary log wording, so a hit means that page text
        // was logged. A lone m would match almost any message, so the typed key is looked for
        // together with its label.
        for (const char *secret : {"Zq", "wv", "jk", "text=m"})
            EXPECT_FALSE(message.contains(QLatin1String(secret))) << message.toStdString();
    }
}

} // namespace
