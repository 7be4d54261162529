#pragma once

// What the fuzz targets share: the check that ends a run on a broken promise, the quiet
// logging and the GUI application they run with, and page files around a fuzzed body.

#include "scene/model/scene.h"
#include "scene/pagefile/pagefile-header.h"
#include "scene/pagefile/scenefile.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <cstdlib>
#include <memory>

namespace fuzzsupport {

inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Every damaged input is warned about; thousands of them would drown the output and take
// most of the time.
inline void silenceLogging()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
}

// Scenes lay out their text, which needs fonts and so a GUI application; it lives as long as
// the process and is never destroyed. Qt keeps the FreeType data of each thread in a thread
// storage made on the first text layout, after the application: at exit that storage goes
// first, and the application's destructor then empties the main thread's storage without the
// destructor of its slot, so the FreeType data and every face and size it holds would show
// as leaked at the leak check.
inline void startGuiApplication(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication *const application = new QGuiApplication(*argc, *argv);
    (void)application;
    silenceLogging();
}

// A page file of that version holding body, standing behind its text header as the page
// loader leaves it.
inline SceneFile::FileHandle pageHandle(unsigned version, const QByteArray &body)
{
    auto buffer = std::make_shared<QBuffer>();
    buffer->setData(scenefile::versionHeader(version) + body);
    buffer->open(QIODevice::ReadOnly);
    buffer->seek(scenefile::versionHeaderSize);
    return {buffer, QStringLiteral("fuzz.qz")};
}

// Writes scene as a version-6 page file with the program's settings and reads it back: what
// the writer gives must be a page the reader takes whole. False when the writer refused the
// page (a block too large for its buffer).
inline bool writtenPageReadsBack(const Scene &scene)
{
    auto out = std::make_shared<QBuffer>();
    out->open(QIODevice::WriteOnly);
    if (!SceneFile::writeV6Blocks({out, QStringLiteral("fuzz.qz")}, &scene,
                                  SceneFile::defaultBlockBufferSize,
                                  SceneFile::defaultMaxPayloadLength, false))
        return false;
    Scene again {scene::makeSceneHelpers};
    check(SceneFile::readFile(pageHandle(6, out->data()), &again, 6).value() == 1);
    return true;
}

} // namespace fuzzsupport
