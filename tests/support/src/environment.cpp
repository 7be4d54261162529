#include "testsupport/environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QStyleHints>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace qztest {
namespace {

std::unique_ptr<QTemporaryDir> &homeDir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

} // namespace

void isolateUserFolders()
{
    auto &dir = homeDir();
    if (dir)
        return;
    // Death tests and child processes re-run the executable: they share the folder of the
    // test that started them, which removes it, instead of leaving one behind each (a
    // death-test child never runs its destructors).
    const QByteArray inherited = qgetenv("QZ_TEST_HOME");
    if (!inherited.isEmpty() && QDir(QFile::decodeName(inherited)).exists())
        return;
    dir = std::make_unique<QTemporaryDir>(QDir::tempPath()
                                          + QStringLiteral("/qz-test-home-XXXXXX"));
    const QByteArray home = QFile::encodeName(dir->path());
    ::setenv("QZ_TEST_HOME", home.constData(), 1);
    const struct
    {
        const char *variable;
        const char *folder;
    } folders[] = {
        {"XDG_CONFIG_HOME", "/config"},  {"XDG_DATA_HOME", "/data"},
        {"XDG_CACHE_HOME", "/cache"},    {"XDG_STATE_HOME", "/state"},
        {"XDG_RUNTIME_DIR", "/runtime"},
    };
    ::setenv("HOME", home.constData(), 1);
    for (const auto &entry : folders) {
        const QByteArray path = home + entry.folder;
        QDir().mkpath(QFile::decodeName(path));
        ::setenv(entry.variable, path.constData(), 1);
    }
    // Qt refuses a runtime folder that others can read.
    QFile::setPermissions(QFile::decodeName(home + "/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void pinFonts()
{
    ::setenv("FONTCONFIG_FILE", QZ_TEST_FONTCONFIG_FILE, 1);
}

void stillCaretDesktop()
{
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        gui->styleHints()->setCursorFlashTime(0);
    // Set after this process's own application object, which keeps the theme of its platform.
    QByteArray paths = QZ_TEST_PLUGIN_DIR;
    const QByteArray inherited = qgetenv("QT_PLUGIN_PATH");
    if (!inherited.isEmpty() && !inherited.split(':').contains(paths))
        paths += ':' + inherited;
    ::setenv("QT_PLUGIN_PATH", paths.constData(), 1);
    ::setenv("QT_QPA_PLATFORMTHEME", "qztest-still-caret", 1);
}

QString isolatedHome()
{
    return QFile::decodeName(qgetenv("QZ_TEST_HOME"));
}

QString temporaryFolder()
{
    const QString inherited = isolatedHome();
    if (homeDir() || inherited.isEmpty())
        return QDir::tempPath();
    const QString folder = inherited + QStringLiteral("/tmp");
    QDir().mkpath(folder);
    return folder;
}

} // namespace qztest
