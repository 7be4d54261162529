// Runs the page-file check over arbitrary bytes as a file. Whatever the bytes, it ends with
// a version or an error text, and never moves past the file's end.

#include "entryfile/qzfile.h"

#include "filesystem/file-system.h"
#include "filesystem/file.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static FileSystem fs;
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.qz"));
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        out.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    File file(path);
    if (!file.open(File::Read | File::Binary))
        std::abort();
    const auto result = entry::file::verifyPageFile(file);
    if ((result.has_value() && result.unwrap_as() < 1) || file.pos() > static_cast<qint64>(size))
        std::abort();
    return 0;
}
