// What the sync calls read from clients besides JSON: the checksum field of an upload and the
// document schemas whose children the missing-names walk follows. The first byte picks the
// reader; what either accepts must hold up when written again.

#include "checksums.h"
#include "doc-schema.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArrayView input(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    if (data[0] % 2 == 0) {
        // A checksum that the field names, written as the service writes it, names the same.
        if (const std::optional<quint32> crc = localcloud::crc32cFromGoogHash(input)) {
            if (localcloud::crc32cFromGoogHash(localcloud::googHash(*crc)) != crc)
                std::abort();
        }
        return 0;
    }
    // Every child name is a blob name that starts a line of the schema.
    for (const QByteArray &name : localcloud::schemaChildNames(input)) {
        if (!localcloud::isBlobName(name) || !input.toByteArray().contains(name + ':'))
            std::abort();
    }
    return 0;
}
