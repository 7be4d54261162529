#pragma once

// The one-time pairing code read from where no other local user can see it (unlike the
// command line, which every user reads in /proc): the first line of a file or of a stream.

#include <QString>

#include <optional>

namespace tablet {

// The longest code line taken; a longer one is no code of the cloud's.
inline constexpr int kMaxCodeLine = 256;

// The first line of the descriptor, trimmed, read up to its newline and no further, so that
// what follows stays for whoever reads next. Waits for it; none when the stream ends first,
// the line is empty or longer than kMaxCodeLine.
std::optional<QString> readCodeLine(int descriptor);
// The first line of the file, trimmed; none when it cannot be read or holds no code.
std::optional<QString> readCodeFile(const QString &path);

} // namespace tablet
