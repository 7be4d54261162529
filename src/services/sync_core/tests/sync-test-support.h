#pragma once

#include <QByteArray>

namespace synctest {

// A stand-in for a SHA-256 digest: 32 bytes of one value.
inline QByteArray digest(char fill)
{
    return QByteArray(32, fill);
}

} // namespace synctest
