// The ".line" stroke reader on arbitrary bytes. Whatever it accepts must survive the
// writer unchanged: encoding what was read and reading it again gives the same bytes.

#include "pagefile/line-file.h"

#include "scene/items/line.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Damaged counts are warned about; thousands of inputs would drown the fuzzer's output.
    QLoggingCategory::setFilterRules(QStringLiteral("qz.*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    Line line;
    if (!linefile::decode(input, line, u"fuzz input"))
        return 0;
    if (line.pointCount() > 30000)
        std::abort();

    const QByteArray written = linefile::encode(line);
    Line reread;
    if (!linefile::decode(written, reread, u"rewritten input"))
        std::abort();
    if (linefile::encode(reread) != written)
        std::abort();

    // The geometry must cope with whatever floats a file holds.
    (void)line.boundingRect();
    (void)line.lineLength();
    (void)line.simplifyToLimit(64);
    return 0;
}
