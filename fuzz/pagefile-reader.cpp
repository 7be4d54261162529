// Reads arbitrary bytes as the body of a version-6 page file into a scene, and as the heads
// of two copies for the merge reader. Whatever the bytes, the reads end in an orderly way
// with one of their three results; a scene that was read is written again, and what the
// writer gives is a page file the reader takes whole.
//
// Memory stays bounded by the input: no payload may claim more than the input holds.

#include "scene/pagefile-header.h"
#include "scene/scene.h"
#include "scene/scenefile.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

SceneFile::FileHandle fuzzHandle(const QByteArray &body)
{
    auto buffer = std::make_shared<QBuffer>();
    buffer->setData(scenefile::versionHeader(6) + body);
    buffer->open(QIODevice::ReadOnly);
    buffer->seek(scenefile::versionHeaderSize);
    return {buffer, QStringLiteral("fuzz.qz")};
}

bool isResult(SceneFile::ReadResult result)
{
    return result.value() == 0 || result.value() == 1 || result.value() == 256;
}

// The merge reader takes the 100 MiB limit of the page loader: only heads whose two first
// payloads fit in the input are given to it.
bool headFitsInput(const QByteArray &body)
{
    qsizetype at = 0;
    for (int i = 0; i < 2 && at + 8 <= body.size(); ++i) {
        const auto *p = reinterpret_cast<const unsigned char *>(body.constData() + at);
        const std::uint64_t length
            = p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint64_t(p[3]) << 24);
        if (length > std::uint64_t(body.size()))
            return false;
        at += 8 + p[4] + qsizetype(length);
    }
    return true;
}

void readAndRewrite(const QByteArray &body)
{
    Scene scene;
    const auto limit = static_cast<std::uint32_t>(body.size());
    const SceneFile::ReadResult result
        = SceneFile::readFile(fuzzHandle(body), &scene, 6, 256, limit);
    check(isResult(result));
    if (result.value() != 1)
        return;

    auto out = std::make_shared<QBuffer>();
    out->open(QIODevice::WriteOnly);
    if (!SceneFile::writeV6Blocks({out, QStringLiteral("fuzz.qz")}, &scene,
                                  SceneFile::defaultBlockBufferSize,
                                  SceneFile::defaultMaxPayloadLength, false))
        return;
    Scene again;
    check(SceneFile::readFile(fuzzHandle(out->data()), &again, 6).value() == 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The root text lays itself out, which needs fonts and so a GUI application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    // Every damaged block is warned about; thousands of inputs would drown the output.
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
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
    if (headFitsInput(first) && headFitsInput(second)) {
        const SceneFile::MergeResult merge
            = SceneFile::readForMerge(fuzzHandle(first), fuzzHandle(second));
        check(isResult(merge.result));
        if (merge.result.value() != 1)
            check(merge.decision == MigrationInfo::Decision());
    }
    return 0;
}
