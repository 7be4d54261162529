#pragma once

// The value of every content hash of the sync: the SHA-256 of a file, of a schema text or of
// child hashes. Hashing goes through OpenSSL's digest interface with one cached context per
// process, so that nearly every hash runs without a new allocation or algorithm lookup.

#include "pestd/expected.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QByteArrayView>
#include <QHashFunctions>

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class QDataStream;
struct evp_md_ctx_st;

namespace qzsync {

class Hash
{
public:
    static constexpr std::size_t size = 32;
    using Bytes = std::array<std::uint8_t, size>;

    // The SHA-256 of zero bytes: there is no empty hash.
    Hash();
    explicit Hash(const Bytes &bytes) : m_bytes(bytes) { }

    // UTF-8, Latin-1 or UTF-16 text of 64 hex digits of either case.
    static pestd::expected<Hash, std::string> fromHex(QAnyStringView text);
    static pestd::expected<Hash, std::string> fromBytes(QByteArrayView bytes);

    QByteArray toByteArray() const;
    // 64 lower-case hex digits.
    std::string toString() const;
    QString toQString() const;
    const Bytes &bytes() const { return m_bytes; }

    friend bool operator==(const Hash &, const Hash &) = default;

private:
    Bytes m_bytes;
};

QDataStream &operator<<(QDataStream &stream, const Hash &hash);
QDataStream &operator>>(QDataStream &stream, Hash &hash);

inline size_t qHash(const Hash &hash, size_t seed = 0)
{
    return qHashBits(hash.bytes().data(), Hash::size, seed);
}

// Owns one SHA-256 digest context; a context it gives up goes back to the process's cache.
class DigestContext
{
public:
    DigestContext() = default;
    explicit DigestContext(evp_md_ctx_st *context) : m_context(context) { }
    DigestContext(DigestContext &&other) noexcept : m_context(other.take()) { }
    DigestContext &operator=(DigestContext &&other) noexcept;
    DigestContext(const DigestContext &) = delete;
    DigestContext &operator=(const DigestContext &) = delete;
    ~DigestContext();

    evp_md_ctx_st *get() const { return m_context; }
    evp_md_ctx_st *take()
    {
        evp_md_ctx_st *context = m_context;
        m_context = nullptr;
        return context;
    }
    explicit operator bool() const { return m_context != nullptr; }

private:
    evp_md_ctx_st *m_context = nullptr;
};

DigestContext acquireDigestContext();
void updateDigest(DigestContext &context, QByteArrayView bytes);
// Empties the owner.
Hash finalizeDigest(DigestContext &context);
Hash hashData(QByteArrayView bytes);
void releaseDigestContext(evp_md_ctx_st *context);

} // namespace qzsync

template<>
struct fmt::formatter<qzsync::Hash> : fmt::formatter<fmt::string_view>
{
    auto format(const qzsync::Hash &hash, format_context &context) const
    {
        const std::string text = hash.toString();
        return fmt::formatter<fmt::string_view>::format(text, context);
    }
};
