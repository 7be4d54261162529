#include "scene/pagefile/pagefile-header.h"

namespace scenefile {

QByteArray versionHeader(unsigned version)
{
    QByteArray header(versionPhrase, versionPhraseSize);
    QByteArray digits = QByteArray::number(version);
    // A version of more than 11 digits cannot be written; no caller has one.
    digits.truncate(versionFieldSize);
    header += digits.leftJustified(versionFieldSize, ' ');
    return header;
}

pestd::expected<std::uint64_t, QString> parseVersionHeader(QByteArrayView bytes)
{
    if (bytes.size() < versionHeaderSize)
        return pestd::make_unexpected(QStringLiteral("Failed to read the version header"));
    if (bytes.first(versionPhraseSize) != QByteArrayView(versionPhrase, versionPhraseSize))
        return pestd::make_unexpected(
            QStringLiteral("Expected, but couldn't find the version header"));

    // No sign and no leading blanks: the digits start right after the phrase. Eleven
    // digits always fit in 64 bits.
    std::uint64_t version = 0;
    qsizetype at = versionPhraseSize;
    for (; at < versionHeaderSize && bytes[at] >= '0' && bytes[at] <= '9'; ++at)
        version = version * 10 + static_cast<unsigned>(bytes[at] - '0');
    if (at == versionPhraseSize)
        return pestd::make_unexpected(QStringLiteral("Failed to parse the version header"));
    for (; at < versionHeaderSize; ++at) {
        if (bytes[at] != ' ')
            return pestd::make_unexpected(QStringLiteral(
                "Expected white space padding to complete the version number to 11 characters"));
    }
    return version;
}

} // namespace scenefile
