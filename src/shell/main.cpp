#include "accessibilitybus.h"
#include "fileimporter.h"
#include "graphicsdriverwarmup.h"
#include "log-categories.h"
#include "menubarhighlight.h"
#include "platformapp.h"
#include "quitonsignal.h"
#include "returnpressesbutton.h"
#include "sessionbusattempt.h"
#include "toldquickitems.h"
#include "vertexarraysettle.h"

#include "ark/controls/register.h"
#include "filesystem/private-files.h"
#include "iteminspector/iteminspector.h"
#include "library/documentimporter.h"
#include "library/library.h"
#include "linkprovider/linkprovider-qt6.h"
#include "localization/languagesettings.h"
#include "shared/log.h"
#include "shared/messagehandler.h"
#include "ui/dragiconimageprovider.h"
#include "ui/scenegraphtextures.h"
#include "webrtc/webrtc.h"
#include "worker/documentworker.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include <unistd.h>

#if defined(QZ_KEEP_LIBRARIES_AT_EXIT)
#include "testsupport/keep-libraries.h"
#endif

namespace {

#if defined(QZ_DEBUG_BUILD)
// A build for the program's developers: the window loads its item inspector.
constexpr bool kDebugBuild = true;
#else
constexpr bool kDebugBuild = false;
#endif

const char kVersion[] = "3.28.0";
const char kBuildNumber[] = "1656";

void loadFont(const QString &path)
{
    if (QFontDatabase::addApplicationFont(path) < 0)
        LOG_WARNING(lcPeApp, "Failed to load font: {}", path);
}

// A window that never draws (never exposed) still gets its library after this long.
constexpr int kLibraryHoldLimitMs = 3000;

// The first frame is when a person sees the program: logged for the start-up measurement.
// The library's load runs meanwhile, but its results wait for that frame: taking them in
// first would update every model and view for each entry before anything is drawn. The
// network's back-end too is loaded after it; the window shows the interfaces' answer till then.
void onFirstFrame(QQmlApplicationEngine &engine, pefm::libs::library::Library &library,
                  LinkProviderQt6 *linkProvider)
{
    auto *window = engine.rootObjects().isEmpty()
        ? nullptr
        : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return;
    library.holdLoadResults();
    QTimer::singleShot(kLibraryHoldLimitMs, &library, [&library] { library.releaseLoadResults(); });
    // frameSwapped comes from the render thread: a second frame may already be queued when
    // the first one arrives, so the flag, not the disconnect, keeps this to once.
    auto shown = std::make_shared<bool>(false);
    QPointer<LinkProviderQt6> network(linkProvider);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [window, shown, &library, network] {
            if (std::exchange(*shown, true))
                return;
            LOG_INFO(lcPeApp, "Main window shown: {}x{} at ({}, {}), window {}", window->width(),
                     window->height(), window->x(), window->y(), window->winId());
            library.releaseLoadResults();
            if (network)
                network->loadBackend();
        });
}

// The window's items are all drawn inside its bounds, clipped to them as well. A clip inside
// the window (the text field's own, around its caret) is a scissor, and a drawing state with
// a scissor is a pipeline of its own beside the one without: under the OpenGL software driver
// a program of its own, whose shaders are compiled again unless the driver's shader cache
// holds them, and at a first start the copy compiled a moment before is often not written
// there yet. Clipped at the top, every batch has a scissor, so each material needs the one
// pipeline; the scissor of the window's whole area cuts no pixel.
void clipToWindow(QQuickWindow *window)
{
    if (QQuickItem *root = window->contentItem())
        root->setClip(true);
}

// The window comes at the size it had last (or its first size), which may be larger than
// the screen it opens on now: a smaller screen than before, or a first start on a small one.
// It is fitted to the screen's free area, its least size too, and moved into it, so that the
// ends of its bars are on screen.
void fitToScreen(QQuickWindow *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    if (available.isEmpty())
        return;
    window->setMinimumSize(window->minimumSize().boundedTo(available.size()));
    const QSize size = window->size().boundedTo(available.size());
    if (size != window->size())
        window->resize(size);
    const QRect placed(window->position(), size);
    if (!available.contains(placed)) {
        window->setPosition(
            std::clamp(placed.x(), available.left(), available.right() + 1 - size.width()),
            std::clamp(placed.y(), available.top(), available.bottom() + 1 - size.height()));
    }
}

QString alreadyRunningText()
{
    return QStringLiteral("corvantine: the program already runs with the settings in "
                          "%1/corvantine and the library in %2/corvantine; started without "
                          "files to hand to it, this start ends\n")
        .arg(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
             QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

// A second start waits this long for the running program to take its files or to end: a
// program ending with a large library still open takes a while.
constexpr std::chrono::seconds kHandOverLimit {60};

QString handOverFailedText()
{
    return QStringLiteral("corvantine: the running program neither took the files nor ended "
                          "within %1 seconds; this start ends without opening them\n")
        .arg(kHandOverLimit.count());
}

// The settings hold the protected developer password, imported paths and share addresses.
// What this program writes there from now on is private, but a settings folder and file
// that an earlier version (or an older tools/run) left open to others keep their modes on
// every write.
void restrictSettingsToOwner()
{
    const QString file = QSettings().fileName();
    const QString folder = QFileInfo(file).absolutePath();
    if (QFileInfo(folder).isDir())
        privatefiles::restrictFolderToOwner(folder);
    if (QFileInfo::exists(file))
        privatefiles::restrictFolderToOwner(file);
}

// What Qt takes only before the application object is made.
void setApplicationAttributes()
{
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    // Every pointer position is a point of the stroke being drawn. Qt otherwise drops the
    // moves that queued up while the program was busy and keeps the last: on a loaded machine
    // a round letter written with the mouse came out a polygon, and read as another letter.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
}

// The exit code of a start that ends here, beside a running program (which it hands its files
// to) or without its lock; none for a start that goes on, which then opens the files itself
// where `filesHandedToThisStart`.
std::optional<int> endBesideRunningProgram(FileImporter &fileImporter,
                                           const QList<QByteArray> &files, bool hasArguments,
                                           bool &filesHandedToThisStart)
{
    if (const QString why = fileImporter.lockFolderError(); !why.isEmpty()) {
        // Without its lock this start could not tell whether another one uses the same
        // settings and library; a lock where other users can reach it is theirs to hold.
        std::fputs(qPrintable(QStringLiteral("corvantine: no folder of this user's alone for "
                                             "the program's locks (%1); this start ends\n")
                                  .arg(why)),
                   stderr);
        return 1;
    }
    fileImporter.setHasArguments(hasArguments);
    if (fileImporter.isOtherInstanceRunning() && !files.isEmpty()) {
        switch (fileImporter.handOver(files, kHandOverLimit)) {
        case FileImporter::HandOver::Taken:
            return 0;
        case FileImporter::HandOver::Failed:
            std::fputs(qPrintable(handOverFailedText()), stderr);
            return 1;
        case FileImporter::HandOver::ThisStartRuns:
            // The running program ended meanwhile: this start opens the files itself.
            filesHandedToThisStart = true;
            break;
        }
    }
    if (fileImporter.isOtherInstanceRunning()) {
        // Said on the terminal, not in the log: the person who started this one asks why
        // no window came. The running program is the one that answers, so this start ends
        // as a hand-over does.
        std::fputs(qPrintable(alreadyRunningText()), stderr);
        return 0;
    }
    return std::nullopt;
}

// The names that place the settings and the program's folders, a test's own under a test.
void nameApplication()
{
    const bool testMode = qEnvironmentVariableIsSet("DESKTOP_SQUISH_APP_NAME");
    if (testMode) {
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QStandardPaths::setTestModeEnabled(true);
    }
    QCoreApplication::setApplicationName(QStringLiteral("desktop"));
    QCoreApplication::setOrganizationName(QStringLiteral("corvantine"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("corvantine.invalid"));
    if (testMode) {
        QCoreApplication::setOrganizationName(QStringLiteral("corvantine_squish_tests"));
        QCoreApplication::setOrganizationDomain(QStringLiteral("corvantine_squish_tests"));
        QCoreApplication::setApplicationName(qEnvironmentVariable("DESKTOP_SQUISH_APP_NAME"));
    }
    restrictSettingsToOwner();
}

// What the window's QML finds beside the application's objects; the item inspector it is
// given is the caller's to delete.
pefm::libs::iteminspector::ItemInspector *prepareEngine(QQmlApplicationEngine &engine)
{
    // The icons of the window's bars; the books' serif waits for the first book.
    loadFont(QStringLiteral(":icomoon_clients.ttf"));

    engine.addImageProvider(QStringLiteral("dragicon"), new DragIconImageProvider());
    auto *itemInspector = new pefm::libs::iteminspector::ItemInspector();
    engine.rootContext()->setContextProperty(QStringLiteral("dpiScale"), 0.48);
    engine.rootContext()->setContextProperty(QStringLiteral("debugBuild"), kDebugBuild);
    engine.rootContext()->setContextProperty(QStringLiteral("itemInspector"), itemInspector);
    ark::setupDesignSystem(&engine);
    return itemInspector;
}

// The end of a program whose event loop has ended.
int endProgram(int exitCode, PlatformApp *application,
               pefm::libs::iteminspector::ItemInspector *itemInspector,
               std::unique_ptr<FileImporter> fileImporter)
{
    LOG_INFO(lcPeApp, "Event loop ended with {}", exitCode);
    DocumentWorker::interruptAllRenders();
    // Whatever is handed over from now on could no longer be imported: a second start waits
    // for this process to end and opens it itself.
    fileImporter->stopPolling();

    delete application;
    // Screen share's peer connections went with the application; GStreamer's threads may
    // still hold the last of what was made for them, and would free it while the process ends.
    WebRtc::cleanup(std::chrono::seconds(10));
    delete itemInspector;
    fileImporter.reset();
    if (pefm::libs::library::DocumentImporter::jobsLeftRunning() > 0) {
        // A pool thread is still inside an import that nothing interrupts, whose files are
        // gone already: the application object's end would wait for it, for minutes.
        LOG_WARNING(lcPeApp, "Ending without waiting for an import that does not stop");
        MessageHandler::sync();
        std::fflush(nullptr);
        ::_exit(exitCode);
    }
#if defined(QZ_KEEP_LIBRARIES_AT_EXIT)
    // Leak checks of sanitizer builds need the code of Qt's plugins still mapped at exit.
    qztest::keepLoadedLibraries();
#endif
    return exitCode;
}

} // namespace

int main(int argc, char *argv[])
{
    // Before the log file and anything else: notes are nobody else's to read.
    privatefiles::makeCreatedFilesPrivate();
    const QString logFile = qEnvironmentVariable("QZ_LOG_FILE");
    MessageHandler messageHandler(logFile);

    setApplicationAttributes();
    QGuiApplication app(argc, argv);
    installToldQuickItems();
    joinAccessibilityBusNamedByEnvironment();
    ReturnPressesButton returnPressesButton;
    app.installEventFilter(&returnPressesButton);
    VertexArraySettler vertexArraySettler;
    app.installEventFilter(&vertexArraySettler);

    auto fileImporter = std::make_unique<FileImporter>();
    // The files named as the file system names them: QCoreApplication::arguments decodes them
    // as UTF-8, and a name that is not UTF-8 would name no file. The application has taken
    // its own options out of argv.
    QList<QByteArray> files;
    for (int i = 1; i < argc; ++i)
        files.append(QByteArray(argv[i]));
    bool filesHandedToThisStart = false;
    if (const std::optional<int> exitCode
        = endBesideRunningProgram(*fileImporter, files, argc > 0, filesHandedToThisStart))
        return *exitCode;

    nameApplication();
    QGuiApplication::setQuitOnLastWindowClosed(true);
    // Before the application objects: the window asks for the bus while its QML is made.
    SessionBusAttempt sessionBusAttempt;
    sessionBusAttempt.start();
    quitEventLoopOnTerminationSignals();
    // Before the application objects, so that they are made and the window's QML is read
    // while the driver loads (some 40 ms). The load holds the dynamic loader's lock, which a
    // thread's start takes as well: the application's threads wait to start (some 15 ms in
    // all). Started after them, the load still ran when the window asked for the driver, and
    // the window waited longer (20 to 30 ms).
    // Its loads begin once the bus attempt has ended, while the application objects are made.
    // The attempt forks the whole program, and the child allocates (it lists its open files)
    // before it runs dbus-launch. Under the sanitizers, a lock of the allocator that another
    // thread held at the fork stays held in the child, where nothing releases it: with the
    // plugins' and the driver's loads beside the fork, about one start in five hung in that
    // child, and with it the attempt and the window's own call for the bus. glibc's allocator
    // takes its locks across a fork; in this order a sanitizer build starts as a user's does.
    GraphicsDriverWarmUp driverWarmUp;
    driverWarmUp.start(sessionBusAttempt.ended());

    auto *application = new PlatformApp(PeApp::Desktop, QString::fromLatin1(kVersion),
                                        QString::fromLatin1(kBuildNumber));
    application->start();
    QQmlApplicationEngine &engine = *application->engine();

    // A file handed over stays with the hand-over until its import has ended, so that a
    // program that ends first leaves it to the next.
    if (auto *importer = application->documentImporter().get()) {
        using pefm::libs::library::DocumentImporter;
        QObject::connect(importer, &DocumentImporter::finished, fileImporter.get(),
                         &FileImporter::importEnded);
        QObject::connect(importer, &DocumentImporter::failed, fileImporter.get(),
                         &FileImporter::importEnded);
    }
    fileImporter->startPolling();
    if (!files.isEmpty() && !filesHandedToThisStart)
        fileImporter->forwardFiles(files);

    auto *itemInspector = prepareEngine(engine);

    // Qt's texts take the language the program shows, whose catalogue of Qt the language
    // settings install, and no other.
    pefm::libs::localization::LanguageSettings::keepOutCataloguesOf(
        &engine, [&engine] { engine.load(QUrl(QStringLiteral("qrc:/qml/main.qml"))); });
    if (engine.rootObjects().isEmpty())
        qFatal("Failed to load UI code");
    // The window is made: its scene graph has asked for the driver, which is loaded by now.
    // The warm-up's thread may still be compiling the first frame's pipelines; it ends with
    // this function.
    driverWarmUp.waitForDriver();
    sessionBusAttempt.finish();
    onFirstFrame(engine, *application->library().get(),
                 qobject_cast<LinkProviderQt6 *>(application->linkProvider().get()));
    if (auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst())) {
        ui::freeImageTexturesWithSceneGraph(window);
        clipToWindow(window);
        fitToScreen(window);
        endMenuBarHighlightOnClose(window->findChild<QQuickItem *>(QStringLiteral("menuBar")));
    }

    return endProgram(QGuiApplication::exec(), application, itemInspector, std::move(fileImporter));
}
