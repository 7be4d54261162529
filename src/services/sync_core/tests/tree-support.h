#pragma once

// Ids and hashes that the tree tests share.

#include "sync_core/hash.h"
#include "sync_core/node-hash.h"

#include <QByteArray>

#include <initializer_list>
#include <optional>
#include <random>
#include <vector>

namespace synctest {

inline const QByteArray docId = "3f6c2a1e-8b4d-4c2a-9e1f-5a7b8c9d0e1f";
inline const QByteArray otherId = "7a0e9b3c-1d2f-4e5a-8b6c-0d1e2f3a4b5c";

// The raw SHA-256 of a seed text, as a node slot holds it.
inline QByteArray hashOf(const char *seed)
{
    return qzsync::hashData(seed).toByteArray();
}

inline QByteArray hexOf(const char *seed)
{
    return hashOf(seed).toHex();
}

// A node hash of random bytes, size and stamp, in one of the versions given (0: unset).
inline qzsync::NodeHash randomHash(std::mt19937 &random, std::initializer_list<int> versions)
{
    const auto below
        = [&random](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    QByteArray bytes(32, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = static_cast<char>(below(256));
    const std::vector<int> choices(versions);
    const int version = choices[std::size_t(below(int(choices.size())))];
    return qzsync::NodeHash(
        bytes, below(1 << 20), 1'700'000'000'000 + below(1 << 30),
        version == 0 ? std::nullopt : std::optional(static_cast<qzsync::SchemaVersion>(version)));
}

} // namespace synctest
