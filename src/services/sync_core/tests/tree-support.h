#pragma once

// Ids and hashes that the tree tests share.

#include "sync_core/hash.h"

#include <QByteArray>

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

} // namespace synctest
