// Bearer tokens as the service checks them: anything but its own tokens, whole, is refused.

#include "token-signer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const localcloud::TokenSigner signer(QByteArray(32, 'k'));
    const QByteArrayView token(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QJsonObject> claims = signer.verify(token);
    // A token that passes is one this key signed: signing its claims again gives it back.
    if (claims && signer.sign(*claims) != token)
        std::abort();
    return 0;
}
