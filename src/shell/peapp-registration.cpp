// The application object's QML types, meta-types, singletons and image provider, and the
// fonts it adds at start.

#include "peapp.h"

#include "entry/tableofcontentsmodel.h"
#include "library/importfoldermodel.h"
#include "library/pagepickermodel.h"
#include "log-categories.h"

#include "documentsearch/documentsearch-registration.h"
#include "entry/collection.h"
#include "entry/document.h"
#include "entry/documentchapter.h"
#include "entry/documentio.h"
#include "entry/documentlockmanager.h"
#include "entry/entry.h"
#include "entry/qmlcollectionwrapper.h"
#include "entry/qmldocumentwrapper.h"
#include "entry/qmlentrywrapper.h"
#include "epubsettings/chapterpositiontracker.h"
#include "epubsettings/epubproperties.h"
#include "handwritingconversion/recognitionjob.h"
#include "handwritingconversion/recognizer.h"
#include "library/documentselection.h"
#include "libraryview/libraryview-registration.h"
#include "linkprovider/linkprovider-qt6.h"
#include "network/authentication.h"
#include "network/networkclient.h"
#include "notifications/notifications.h"
#include "peninput/peninputhandler.h"
#include "peninput/peninputsurface.h"
#include "scene/editing/sceneparticipant.h"
#include "scene/items/line.h"
#include "scene/items/sceneitem.h"
#include "scene/model/scene.h"
#include "scene/model/scenelink.h"
#include "scene/render/scenerendercontext.h"
#include "scene/text/pagefonts.h"
#include "scene/text/paragraphstyle.h"
#include "sceneview/qmltypes.h"
#include "sceneview/scenecontroller.h"
#include "sceneview/scenekeyhandleraction.h"
#include "settings/languagemodels.h"
#include "settings/settings.h"
#include "shared/log.h"
#include "syncinterface/document-sync-interface.h"
#include "ui/clipboard.h"
#include "ui/delayedvalue.h"
#include "ui/documentcover.h"
#include "ui/thumbnailimageprovider.h"
#include "ui/thumbnailprovider.h"
#include "ui/triangleitem.h"
#include "user/oauth.h"
#include "user/userinfo.h"
#include "worker/documentrenderer-types.h"
#include "worker/documentworker.h"
#include "worker/page/page.h"

#include <QAbstractSocket>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
#include <QResource>
#include <QtQml>

#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// Gives QML its access to the C++ side and loads the application's fonts. PeApp::start() reaches
// loadFonts() first, through initializeMembers(), then registers the types and last the
// singletons, so the services must already have been created. Font loading passes one list along:
// addFont() collects names and bytes in it, and writeFontFiles() moves it to a background thread.
// Each registration made directly here uses this module name with major version 1, so QML imports
// them together.
const char kUri[] = "com.corvantine";

// The text QML reports when a document tries to create such a type: for "Line" it starts "Line is
// not a QML item".
QString notAnItem(const char *name)
{
    return QStringLiteral("%1 is not a QML item; it is created from native code")
        .arg(QString::fromLatin1(name));
}

// The QML name of a class: its meta-object's name without its namespaces.
template<typename T>
void registerUncreatable()
{
    // lastIndexOf() finds the second colon of a qualified name: in "scene::ParagraphStyle" that is
    // index 6, so the name starts at 7 and becomes "ParagraphStyle". A name without a namespace
    // gives -1, plus one is 0, and "Line" stays whole. Two classes that differ only by namespace
    // would therefore get the same QML name.
    const QByteArray full(T::staticMetaObject.className());
    const QByteArray name = full.mid(full.lastIndexOf(':') + 1);
    // The branch not taken is never instantiated for T, so a class outside QObject does not reach
    // the template meant for objects.
    if constexpr (std::is_base_of_v<QObject, T>) {
        qmlRegisterUncreatableType<T>(kUri, 1, 0, name.constData(), notAnItem(name.constData()));
    } else {
        // Values without a copy for QML's lists: their enums and the refusal only.
        qmlRegisterUncreatableMetaObject(T::staticMetaObject, kUri, 1, 0, name.constData(),
                                         notAnItem(name.constData()));
    }
}

} // namespace

// Needs a live engine, because the image provider is added to it at the end; start() sets the
// engine before any step runs.
void PeApp::registerQmlTypes()
{
    // Queued connections and QVariant carry values by meta-type. The string makes a type findable
    // under exactly that spelling, where Qt has only the text of a signature to go by.
    qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
    qRegisterMetaType<QAbstractSocket::SocketState>("QAbstractSocket::SocketState");
    qRegisterMetaType<SceneParticipant::SelectionMode>("SceneParticipant::SelectionMode");
    qRegisterMetaType<std::shared_ptr<Entry>>("std::shared_ptr<Entry>");
    qRegisterMetaType<std::shared_ptr<Document>>("std::shared_ptr<Document>");
    qRegisterMetaType<std::shared_ptr<Collection>>("std::shared_ptr<Collection>");
    qRegisterMetaType<QVector<std::shared_ptr<SceneItem>>>("QVector<std::shared_ptr<SceneItem>>");
    qRegisterMetaType<Page::StatusCode>("Page::StatusCode");
    qRegisterMetaType<Page::Status>("Page::Status");
    qRegisterMetaType<QList<Scene::LayerState>>();
    qRegisterMetaType<SceneParticipant::TextCursorState>();
    qRegisterMetaType<DocumentIO::LoadErrorType>("DocumentIO::LoadErrorType");
    // Registered from the meta-object alone, so QML can read the enums declared there, and an
    // attempt to create one ends with this message.
    qmlRegisterUncreatableMetaObject(DocumentIO::staticMetaObject, kUri, 1, 0, "DocumentIO",
                                     QStringLiteral("Error: only enums"));
    qRegisterMetaType<Line>("Line");
    qRegisterMetaType<QList<PageSearchResult>>("QList<PageSearchResult>");
    qRegisterMetaType<QList<DocumentChapter>>("QList<DocumentChapter>");
    qRegisterMetaType<std::vector<SceneLink>>("std::vector<SceneLink>");
    qRegisterMetaType<SceneKeyHandlerAction>("SceneKeyHandlerAction");
    // qsizetype is an alias of a built-in integer, so this adds a name for an existing type and no
    // new type.
    qRegisterMetaType<qsizetype>("qsizetype");

    // Anonymous types can be used through properties and return values, but QML cannot name or
    // create them by this registration. Authentication gets its name as a singleton,
    // DocumentWorker through registerUncreatable() below.
    qmlRegisterAnonymousType<Authentication>(kUri, 1);
    qmlRegisterAnonymousType<pefm::libs::library::DocumentSelection>(kUri, 1);
    qmlRegisterAnonymousType<DocumentWorker>(kUri, 1);

    qmlRegisterType<DelayedValue>(kUri, 1, 0, "DelayedValue");
    registerDocumentSearchQmlTypes();
    qmlRegisterType<DocumentLockManager>(kUri, 1, 0, "DocumentLockManager");
    // The library's views, with the anonymous library and collection types and the entry
    // wrappers that the library hands to QML.
    registerLibraryViewQmlTypes();
    sceneview::registerViewQmlTypes();
    qmlRegisterType<PagePickerModel>(kUri, 1, 0, "PagePickerModel");
    // A book's reading view: its table of contents, its text layout and the reader's place
    // kept by chapter across a new layout.
    qmlRegisterType<TableOfContentsModel>(kUri, 1, 0, "TableOfContentsModel");
    qmlRegisterType<pefm::libs::epub::EpubProperties>(kUri, 1, 0, "EpubProperties");
    qmlRegisterType<pefm::libs::epub::ChapterPositionTracker>(kUri, 1, 0, "ChapterPositionTracker");
    qmlRegisterType<ImportFolderModel>(kUri, 1, 0, "ImportFolderModel");
    // The document view draws with the mouse on these; the pen input module itself only
    // offers what the tablet's own surface needs.
    qmlRegisterType<PenInputSurface>(kUri, 1, 0, "PenInputSurface");
    qmlRegisterType<PenInputLineHandler>(kUri, 1, 0, "PenInputLineHandler");
    qmlRegisterAnonymousType<PenInputHandler>(kUri, 1);
    // In QML these three names mean the wrappers, not the C++ classes Collection, Document and
    // Entry whose shared pointers are registered above.
    qmlRegisterType<QmlCollectionWrapper>(kUri, 1, 0, "Collection");
    qmlRegisterType<QmlDocumentWrapper>(kUri, 1, 0, "Document");
    qmlRegisterType<QmlEntryWrapper>(kUri, 1, 0, "Entry");
    qmlRegisterType<ThumbnailProvider>(kUri, 1, 0, "ThumbnailProvider");
    qmlRegisterType<DocumentCover>(kUri, 1, 0, "DocumentCover");
    qmlRegisterType<TriangleItem>(kUri, 1, 0, "Triangle");
    qmlRegisterType<OAuth>(kUri, 1, 0, "OAuth");
    qmlRegisterType<pefm::libs::linkprovider::LinkDetails>(kUri, 1, 0, "LinkDetails");

    registerUncreatable<Line>();
    registerUncreatable<Page>();
    registerUncreatable<DocumentChapter>();
    registerUncreatable<SceneLink>();
    registerUncreatable<DocumentWorker>();
    registerUncreatable<PageSearchResult>();
    registerUncreatable<SceneController>();
    registerUncreatable<SceneKeyHandlerAction>();
    registerUncreatable<SceneParticipant>();
    registerUncreatable<SceneRenderContext>();
    registerUncreatable<scene::ParagraphStyle>();
    registerUncreatable<RecognitionJob>();

    entry::Id::qmlRegister();
    // The views name pages as "<documentId>/<page>"; the library finds their files.
    guardedEngine()->addImageProvider(
        QStringLiteral("Thumbnail"),
        new ThumbnailImageProvider(this, [this](const QString &documentId, int page) {
            // Looked up at each request rather than captured, so without a library the answer is
            // an empty optional. The engine owns the provider, and the destructor deletes the
            // engine before it releases the library.
            pefm::libs::library::Library *shown = library().get();
            return shown ? shown->thumbnailForPage(entry::Id(documentId), page)
                         : std::optional<QString>();
        }));
}

// The engine borrows these objects and does not own them, so each must exist by now and outlive
// the engine.
void PeApp::registerQmlSingletons()
{
    qmlRegisterSingletonInstance(kUri, 1, 0, "Settings", settings().get());
    // The explicit argument registers the object under its abstract base, so that is the type QML
    // is told of.
    qmlRegisterSingletonInstance<AbstractNetworkClient>(kUri, 1, 0, "NetworkClient",
                                                        networkClient().get());
    qmlRegisterSingletonInstance(kUri, 1, 0, "Authentication", authentication().get());
    qmlRegisterSingletonInstance(kUri, 1, 0, "Notifications", notifications().get());
    qmlRegisterSingletonInstance(kUri, 1, 0, "UserInfo", userInfo().get());
    qmlRegisterSingletonInstance(kUri, 1, 0, "Clipboard", clipboard().get());
    qmlRegisterSingletonInstance(kUri, 1, 0, "HandwritingLanguageModel",
                                 m_handwritingLanguageModel.get());
    qmlRegisterSingletonInstance(kUri, 1, 0, "Recognizer", m_recognizer.get());
    if (auto *sync = documentSync()) {
        qRegisterMetaType<pefm::libs::syncinterface::ProgressCounts>();
        qRegisterMetaType<pefm::libs::syncinterface::CheckerStatus>();
        qmlRegisterSingletonInstance(kUri, 1, 0, "DocumentSync", sync);
    }
}

void PeApp::loadFonts()
{
    const QString interfaceFont(kInterfaceFontFile);
    std::vector<std::pair<QString, QByteArray>> files;
    for (const QString &path : textFontFiles()) {
        // Left out of the loop so that it is added once, below, where its font id is needed.
        if (path != interfaceFont)
            addFont(path, files);
    }
    // An id of -1 yields no families, so the one check below also covers a font that could not be
    // added. The files are handed over before that check, so the other fonts are still written
    // when this one fails.
    const QStringList families = QFontDatabase::applicationFontFamilies(addFont(interfaceFont, files));
    writeFontFiles(std::move(files));
    if (families.isEmpty()) {
        LOG_WARNING(lcPeApp, "Failed to load font: {}", interfaceFont);
        return;
    }
    // A size and weight of -1 leave both at their defaults; only the family is chosen.
    QGuiApplication::setFont(QFont(families.constFirst(), -1, -1, false));
}

int PeApp::addFont(const QString &path, std::vector<std::pair<QString, QByteArray>> &files)
{
    // A leading colon marks a Qt resource. Any other path is already a file on disk, so nothing is
    // added to the list for it.
    if (!path.startsWith(QLatin1Char(':')))
        return QFontDatabase::addApplicationFont(path);
    // uncompressedData() matters because a resource may be stored compressed, and both the font
    // database and the written file need the plain bytes.
    const QResource resource(path, QLocale());
    const QByteArray data = resource.uncompressedData();
    if (data.isEmpty())
        return QFontDatabase::addApplicationFont(path);
    QString name = path;
    // The prefix followed by "-Bold.ttf" becomes "export-Bold.ttf", while ":/fonts/A.ttf" lacks it
    // and ends up as "A.ttf". File names must differ across resource folders, since all files land
    // in one folder.
    name.replace(QStringLiteral(":Corvantine"), QStringLiteral("export"));
    // A resource path with folders keeps only its file name inside the private folder.
    files.emplace_back(QFileInfo(name).fileName(), data);
    return QFontDatabase::addApplicationFontFromData(data);
}

void PeApp::writeFontFiles(std::vector<std::pair<QString, QByteArray>> files)
{
    if (files.empty())
        return;
    // Made once and kept for later calls. Qt replaces the X's with a unique suffix and removes the
    // folder when the object is destroyed.
    if (!m_fontDirectory)
        m_fontDirectory
            = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/XXXXXX"));
    // Without a folder only the files are missing; the fonts already added from memory stay
    // usable.
    if (!m_fontDirectory->isValid())
        return;
    // The folder outlives the writer: the writer is destroyed, and joined, first.
    m_fontWriter = std::jthread([folder = m_fontDirectory->path(), files = std::move(files)] {
        for (const auto &[name, data] : files) {
            QFile file(folder + QLatin1Char('/') + name);
            // A short or failed write is logged, and the loop goes on with the next font.
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                || file.write(data) != data.size())
                LOG_WARNING(lcPeApp, "Failed to write font file: {}", file.fileName());
        }
    });
}
