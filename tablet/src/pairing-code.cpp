/*
 * Reads the one-time pairing code from a stream or a file: both readers cut out the first line and
 * leave trimming and the limits to codeOf.
 */
#include "pairing-code.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <unistd.h>

namespace tablet {

namespace {

std::optional<QString> codeOf(const QByteArray &line)
{
    const QString code = QString::fromUtf8(line).trimmed();
    // The limit applies to the untrimmed line, so surrounding spaces count too.
    if (code.isEmpty() || line.size() > kMaxCodeLine)
        return std::nullopt;
    return code;
}

} // namespace

std::optional<QString> readCodeLine(int descriptor)
{
    QByteArray line;
    // A byte at a time: the commands that follow the code belong to the command reader.
    for (;;) {
        char byte = 0;
        const ssize_t got = ::read(descriptor, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        if (byte == '\n')
            return codeOf(line);
        if (line.size() > kMaxCodeLine)
            return std::nullopt;
        line.append(byte);
    }
}

std::optional<QString> readCodeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Two bytes past the limit are enough to tell: a longer line gives at least 257 bytes before
    // any newline, which codeOf refuses.
    const QByteArray head = file.read(kMaxCodeLine + 2);
    const qsizetype end = head.indexOf('\n');
    return codeOf(end < 0 ? head : head.left(end));
}

} // namespace tablet
