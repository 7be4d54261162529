#pragma once

// The 43-byte text header at the start of every page file: a fixed phrase, then the format
// version in decimal, blank-padded to 11 characters. Versions 3 to 5 are the legacy layout,
// 6 the block layout.

#include "pestd/expected.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace scenefile {

inline constexpr char versionPhrase[] = "Corvantine .lines file, version=";
inline constexpr qsizetype versionPhraseSize = sizeof(versionPhrase) - 1;
inline constexpr qsizetype versionFieldSize = 11;
inline constexpr qsizetype versionHeaderSize = versionPhraseSize + versionFieldSize;

static_assert(versionPhraseSize == 32);
static_assert(versionHeaderSize == 43);

// The header that the writers put in front of a file of that version.
QByteArray versionHeader(unsigned version);

// The strict check of a header: the bytes read from the start of a file (fewer than 43
// when the file is shorter). Gives the version, or the reason the header is refused. Any
// well-formed version passes; which versions a caller reads is its own decision.
pestd::expected<std::uint64_t, QString> parseVersionHeader(QByteArrayView bytes);

} // namespace scenefile
