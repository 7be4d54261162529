// Reads arbitrary bytes as the JSON form of a page into a scene. Whatever the bytes, the read
// ends with true or false; a scene that was read writes its JSON form again, and its page
// file, which the page reader takes whole: nothing the JSON form lets in may make a page that
// the program cannot read back.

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
    if (size > 1 << 17)
        return 0;
    QBuffer input;
    input.setData(reinterpret_cast<const char *>(data), qsizetype(size));
    input.open(QIODevice::ReadOnly);
    Scene scene {scene::makeSceneHelpers};
    if (!SceneFile::readJsonSceneFile(&input, &scene))
        return 0;

    QBuffer json;
    json.open(QIODevice::WriteOnly);
    check(SceneFile::writeJsonSceneFile(&json, &scene));
    fuzzsupport::writtenPageReadsBack(scene);
    return 0;
}
