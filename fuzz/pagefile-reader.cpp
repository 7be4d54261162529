// Reads arbitrary bytes as the body of a version-6 page file into a scene, and as the heads
// of two copies for the merge reader. Whatever the bytes, the reads end in an orderly way
// with one of their three results; a scene that was read is written again, and what the
// writer gives is a page file the reader takes whole.
//
// The readers run with the page loader's settings (a payload limit of 100 MiB): memory must
// stay bounded by the input all the same, whatever a payload claims.

#include "fuzz-support.h"

#include <algorithm>
#include <cstdint>

namespace {

using fuzzsupport::check;

bool isResult(SceneFile::ReadResult result)
{
    return result.value() == 0 || result.value() == 1 || result.value() == 256;
}

void readAndRewrite(const QByteArray &body)
{
    Scene scene {scene::makeSceneHelpers};
    const SceneFile::ReadResult result
        = SceneFile::readFile(fuzzsupport::pageHandle(6, body), &scene, 6);
    check(isResult(result));
    if (result.value() == 1)
        fuzzsupport::writtenPageReadsBack(scene);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzsupport::startGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1 || size > 1 << 18)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    readAndRewrite(input);

    // The first byte splits the rest into the two copies.
    const qsizetype split = std::min<qsizetype>(data[0], input.size());
    const QByteArray first = input.left(split);
    const QByteArray second = input.mid(split);
    const SceneFile::MergeResult merge = SceneFile::readForMerge(
        fuzzsupport::pageHandle(6, first), fuzzsupport::pageHandle(6, second));
    check(isResult(merge.result));
    if (merge.result.value() != 1)
        check(merge.decision == MigrationInfo::Decision());
    return 0;
}
