/*
 * Computes SHA-256 digests through OpenSSL and converts hashes to and from raw bytes, hex text and
 * QDataStream. A digest goes from acquireDigestContext through updateDigest calls to
 * finalizeDigest, which takes the context out of its wrapper; hashData does all of it for one
 * buffer. One idle context is kept in an atomic slot shared by all threads: acquiring empties the
 * slot or allocates, releasing fills the slot or frees.
 */
#include "sync_core/hash.h"

#include <QDataStream>
#include <QString>

#include <openssl/evp.h>

#include <atomic>

namespace qzsync {
namespace {

// The caller owns the result and has to free it or hand it to the cache.
EVP_MD_CTX *createDigestContext()
{
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    PESTD_ASSERT(context, "context");
    const int result = EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    PESTD_ASSERT(result == 1, "result");
    return context;
}

// The template is only ever copied from, so several threads may read it at once; the slot
// holds at most one idle context.
struct DigestContextCache
{
    // Set up for SHA-256 and never fed any data, so a copy of it begins a new digest.
    EVP_MD_CTX *const prototype = createDigestContext();
    std::atomic<EVP_MD_CTX *> cached {nullptr};

    ~DigestContextCache()
    {
        if (EVP_MD_CTX *context = cached.exchange(nullptr))
            EVP_MD_CTX_free(context);
        EVP_MD_CTX_free(prototype);
    }
};

DigestContextCache s_digestCache;

constexpr Hash::Bytes emptyDigest = {
    0xe3, 0xb0, 0xc4, 0x42, 0x98, 0xfc, 0x1c, 0x14, 0x9a, 0xfb, 0xf4, 0xc8, 0x99, 0x6f, 0xb9, 0x24,
    0x27, 0xae, 0x41, 0xe4, 0x64, 0x9b, 0x93, 0x4c, 0xa4, 0x95, 0x99, 0x1b, 0x78, 0x52, 0xb8, 0x55,
};

// Takes both cases, so 'a' and 'A' both give 10; -1 marks a non-digit because 0 is a valid value.
int hexDigitValue(char16_t unit)
{
    if (unit >= u'0' && unit <= u'9')
        return unit - u'0';
    if (unit >= u'a' && unit <= u'f')
        return unit - u'a' + 10;
    if (unit >= u'A' && unit <= u'F')
        return unit - u'A' + 10;
    return -1;
}

std::string badDigitMessage(char16_t code)
{
    // Higher codes are shown by number: the 8-bit byte 0x80, widened with its sign, is reported as
    // U+FF80.
    if (code < 256) {
        const QString character {QChar(code)};
        return fmt::format("Could not parse '{}' as hex digit", character.toStdString());
    }
    return fmt::format("Could not parse U+{:04X} as hex digit", static_cast<unsigned>(code));
}

// Units are given as char16_t codes; 8-bit text is widened as signed bytes, so that its
// bytes 0x80 to 0xFF read as U+FF80 to U+FFFF and are never digits.
template<typename Units>
pestd::expected<Hash, std::string> parseHexUnits(const Units &units, qsizetype length)
{
    // Checked before any unit is read: a length of exactly 64 is what keeps units(i + 1) in range
    // below.
    if (length != static_cast<qsizetype>(Hash::size * 2))
        return pestd::make_unexpected(
            fmt::format("Expected size {} but got {}", Hash::size * 2, length));
    Hash::Bytes bytes {};
    for (qsizetype i = 0; i < length; i += 2) {
        const char16_t high = units(i);
        const int highValue = hexDigitValue(high);
        if (highValue < 0)
            return pestd::make_unexpected(badDigitMessage(high));
        const char16_t low = units(i + 1);
        const int lowValue = hexDigitValue(low);
        if (lowValue < 0)
            return pestd::make_unexpected(badDigitMessage(low));
        // Two digits make one byte: "4f" gives 4 * 16 + 15 = 79, and the digits at 62 and 63 fill
        // byte 31.
        bytes[static_cast<std::size_t>(i / 2)]
            = static_cast<std::uint8_t>(highValue * 16 + lowValue);
    }
    return Hash(bytes);
}

} // namespace

// A default hash is a real digest value and not zeros, so it compares equal to any hash that has
// these bytes.
Hash::Hash() : m_bytes(emptyDigest) { }

pestd::expected<Hash, std::string> Hash::fromHex(QAnyStringView text)
{
    return text.visit([](auto view) {
        using View = decltype(view);
        // Only the UTF-16 view has 16-bit units; the other branch reads Latin-1 and UTF-8 views
        // alike, byte by byte.
        if constexpr (std::is_same_v<View, QStringView>) {
            return parseHexUnits([view](qsizetype i) { return view[i].unicode(); }, view.size());
        } else {
            const char *data = reinterpret_cast<const char *>(view.data());
            return parseHexUnits(
                [data](qsizetype i) {
                    return static_cast<char16_t>(static_cast<signed char>(data[i]));
                },
                view.size());
        }
    });
}

pestd::expected<Hash, std::string> Hash::fromBytes(QByteArrayView bytes)
{
    // Expects the 32 raw bytes; the 64-character hex form is refused here and belongs to fromHex.
    if (bytes.size() != static_cast<qsizetype>(size))
        return pestd::make_unexpected(
            fmt::format("Expected size {} but got {}", size, bytes.size()));
    Bytes value {};
    std::copy(bytes.begin(), bytes.end(), value.begin());
    return Hash(value);
}

QByteArray Hash::toByteArray() const
{
    return QByteArray(reinterpret_cast<const char *>(m_bytes.data()), size);
}

std::string Hash::toString() const
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        // High half first: the byte 0xaf is written as "af".
        text[2 * i] = digits[m_bytes[i] >> 4];
        text[2 * i + 1] = digits[m_bytes[i] & 0xf];
    }
    return text;
}

QString Hash::toQString() const
{
    return QString::fromLatin1(toString());
}

QDataStream &operator<<(QDataStream &stream, const Hash &hash)
{
    // A QByteArray is streamed as a 32-bit length and then its bytes, so each hash takes 36 bytes;
    // operator>> reads that same layout by hand.
    return stream << hash.toByteArray();
}

// The target is assigned only once everything was read, so on a failure the caller's hash keeps
// its old value and the stream's status tells why.
QDataStream &operator>>(QDataStream &stream, Hash &hash)
{
    quint32 length = 0;
    stream >> length;
    if (stream.status() != QDataStream::Ok)
        return stream;
    // Refused before any byte of the body is read. A null QByteArray, streamed with the length
    // 0xFFFFFFFF, ends here too.
    if (length != Hash::size) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }
    Hash::Bytes bytes {};
    if (stream.readRawData(reinterpret_cast<char *>(bytes.data()), Hash::size)
        != static_cast<int>(Hash::size)) {
        stream.setStatus(QDataStream::ReadPastEnd);
        return stream;
    }
    hash = Hash(bytes);
    return stream;
}

DigestContext &DigestContext::operator=(DigestContext &&other) noexcept
{
    // Without this check, moving a context onto itself would release it and then go on holding it.
    if (this != &other) {
        if (m_context)
            releaseDigestContext(m_context);
        m_context = other.take();
    }
    return *this;
}

DigestContext::~DigestContext()
{
    if (m_context)
        releaseDigestContext(m_context);
}

DigestContext acquireDigestContext()
{
    // The exchange gives the idle context to one thread alone; another that comes at the same
    // moment gets null and allocates its own.
    if (EVP_MD_CTX *context = s_digestCache.cached.exchange(nullptr)) {
        // Copying the initialised template resets the context to a fresh SHA-256 state.
        if (EVP_MD_CTX_copy(context, s_digestCache.prototype) == 1)
            return DigestContext(context);
        EVP_MD_CTX_free(context);
    }
    return DigestContext(createDigestContext());
}

// The digest depends on the joined bytes and not on how they are split: "ab" then "c" hashes like
// "abc".
void updateDigest(DigestContext &context, QByteArrayView bytes)
{
    const int result
        = EVP_DigestUpdate(context.get(), bytes.data(), static_cast<size_t>(bytes.size()));
    PESTD_ASSERT(result == 1, "result");
}

Hash finalizeDigest(DigestContext &context)
{
    Hash::Bytes output = emptyDigest;
    unsigned int bytes = 0;
    const int result = EVP_DigestFinal_ex(context.get(), output.data(), &bytes);
    PESTD_ASSERT(result == 1, "result");
    PESTD_ASSERT(bytes == Hash::size, "bytes == Hash::size");
    // Taking the context out leaves the wrapper empty, so its destructor does not release the same
    // context again.
    releaseDigestContext(context.take());
    return Hash(output);
}

Hash hashData(QByteArrayView bytes)
{
    DigestContext context = acquireDigestContext();
    updateDigest(context, bytes);
    return finalizeDigest(context);
}

void releaseDigestContext(evp_md_ctx_st *context)
{
    // The context is stored as it is, used up or half fed, since acquireDigestContext resets it.
    // If the slot is already occupied, this one is freed.
    EVP_MD_CTX *expected = nullptr;
    if (!s_digestCache.cached.compare_exchange_strong(expected, context))
        EVP_MD_CTX_free(context);
}

} // namespace qzsync
