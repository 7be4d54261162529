// Request heads as the service's gate reads them from what a connection buffered.

#include "request-head.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype length = localcloud::headLength(bytes);
    if (length < 0)
        return 0;
    const auto head = localcloud::parseRequestHead(bytes.first(length));
    if (!head.has_value())
        return 0;
    (void)localcloud::bodyLength(head.unwrap_as(), 64 * 1024);
    (void)head->isWebSocketUpgrade();
    (void)localcloud::bearerToken(head->field("authorization").value_or(QByteArray()));
    return 0;
}
