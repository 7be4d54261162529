// Reads arbitrary bytes as the body of a page file of versions 3 to 5 (layers of lines, from
// before the block layout) into a scene. The first byte picks the version. Whatever the
// bytes, the read ends with success or failure, never a version error, and leaves the scene
// untouched when it fails; a scene that was read is written as a version-6 page file that
// the reader takes whole.

#include "fuzz-support.h"

#include <cstdint>

using fuzzsupport::check;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzsupport::startGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1 || size > 1 << 20)
        return 0;
    const unsigned version = 3 + data[0] % 3;
    const QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    Scene scene {scene::makeSceneHelpers};
    const int layersBefore = scene.layerCount();
    const SceneFile::ReadResult result
        = SceneFile::readFile(fuzzsupport::pageHandle(version, body), &scene, int(version));
    check(result == SceneFile::ReadResult::read() || result == SceneFile::ReadResult::failed());
    if (result != SceneFile::ReadResult::read()) {
        check(scene.layerCount() == layersBefore);
        return 0;
    }
    // Lines of at most 30,000 points always fit the writer's buffer.
    check(fuzzsupport::writtenPageReadsBack(scene));
    return 0;
}
