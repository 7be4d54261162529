#pragma once

// The scene information block: the page settings as registers (1 current layer, 2 background
// shown, 3 root text shown, 6 extended content rect, 8 paper size, 9 preferred layout),
// followed by the bytes this version does not decode. Fields 5 (the paper size as two i32)
// and 7 (as two f64, no inner tags) are the paper size in the forms older writers stored; they
// are written from register 8 and read only to give a paper size to files without it. Field
// 4 is not known: a file carrying it ends decoding there and keeps the rest as trailing bytes.

#include "scene/model/scene-info.h"
#include "scene/pagefile/pagefile-register.h"

#include <QSizeF>

#include <cmath>
#include <cstdint>
#include <limits>

namespace scenefile {

inline constexpr std::uint8_t sceneInfoBlockVersion = 1;
inline constexpr std::uint8_t sceneInfoBlockMinVersion = 0;

namespace detail {

// Halves away from zero; a value outside the i32 range is clamped, NaN stored as 0.
inline std::int32_t sceneInfoRoundedDimension(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = std::round(value);
    if (rounded <= double(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (rounded >= double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(rounded);
}

} // namespace detail

// Into a record that holds the defaults and the scene's author table (a fresh SceneInfo).
// Without a set paper size register the paper size comes from field 7, else field 5, when
// both of its dimensions are positive; its timestamp stays null, so any set register wins
// over it in a merge. An empty payload holds no field.
template<typename R>
void readSceneInfoPayload(R &reader, SceneInfo &info, std::uint32_t payloadLength)
{
    info.trailingBytes.clear();
    if (payloadLength == 0)
        return;
    const std::uint32_t limit = payloadLength;
    QSizeF intSize(-1, -1);
    QSizeF doubleSize(-1, -1);
    readRegister(reader, 1, info.currentLayer, limit);
    readRegister(reader, 2, info.backgroundVisible, limit);
    readRegister(reader, 3, info.rootDocumentVisible, limit);
    reader.getSubBlock(5, limit, [&](std::uint32_t end) {
        if (end <= reader.position())
            return;
        const auto width = static_cast<std::int32_t>(reader.getFixed(4));
        const auto height = static_cast<std::int32_t>(reader.getFixed(4));
        reader.checkOverflow(end);
        intSize = QSizeF(width, height);
    });
    readRegister(reader, 6, info.extendedContentRect, limit);
    reader.getSubBlock(7, limit, [&](std::uint32_t end) {
        if (end <= reader.position())
            return;
        double width = 0;
        double height = 0;
        reader.getFixed64(width, end);
        reader.getFixed64(height, end);
        doubleSize = QSizeF(width, height);
    });
    readRegister(reader, 8, info.lwwPaperSizeF, limit);
    readRegister(reader, 9, info.preferredLayout, limit, countKind);
    if (info.lwwPaperSizeF.timestamp.counter() == 0) {
        if (doubleSize.width() > 0 && doubleSize.height() > 0)
            info.lwwPaperSizeF.value = doubleSize;
        else if (intSize.width() > 0 && intSize.height() > 0)
            info.lwwPaperSizeF.value = intSize;
    }
    readRawTail(reader, info.trailingBytes, limit);
}

// Every field also while its register was never set, then the trailing bytes kept from the
// read.
template<typename W>
void writeSceneInfoPayload(W &writer, const SceneInfo &info)
{
    const QSizeF paper = info.lwwPaperSizeF.value;
    writeRegister(writer, 1, info.currentLayer);
    writeRegister(writer, 2, info.backgroundVisible);
    writeRegister(writer, 3, info.rootDocumentVisible);
    writer.putSubBlock(5, [&] {
        writer.putFixed(
            static_cast<std::uint32_t>(detail::sceneInfoRoundedDimension(paper.width())), 4);
        writer.putFixed(
            static_cast<std::uint32_t>(detail::sceneInfoRoundedDimension(paper.height())), 4);
    });
    writeRegister(writer, 6, info.extendedContentRect);
    writer.putSubBlock(7, [&] {
        const double size[2] = {paper.width(), paper.height()};
        detail::writeF64s(writer, size, 2);
    });
    writeRegister(writer, 8, info.lwwPaperSizeF);
    writeRegister(writer, 9, info.preferredLayout, countKind);
    writer.putBytes(info.trailingBytes);
}

} // namespace scenefile
