#include "sync_core/common.h"

#include "cloudcalls/endpoints.h"

namespace qzsync {

static_assert(cloudcalls::syncGetFile.path == cloudcalls::syncPutFile.path);

QString treeFilePath(const QString &basePath)
{
    return basePath + QStringLiteral(".tree");
}

std::array<char, 64> toHexId(const std::array<std::uint8_t, 32> &digest)
{
    constexpr char digits[] = "0123456789abcdef";
    std::array<char, 64> text {};
    for (std::size_t i = 0; i < digest.size(); ++i) {
        text[2 * i] = digits[digest[i] >> 4];
        text[2 * i + 1] = digits[digest[i] & 0xF];
    }
    return text;
}

std::string filePathFromHash(const std::array<std::uint8_t, 32> &digest)
{
    const auto hex = toHexId(digest);
    return cloudcalls::path(cloudcalls::syncGetFile, {std::string_view(hex.data(), hex.size())});
}

std::string filePathFromHash(QByteArrayView hexText)
{
    return cloudcalls::path(
        cloudcalls::syncGetFile,
        {std::string_view(hexText.data(), static_cast<std::size_t>(hexText.size()))});
}

} // namespace qzsync
