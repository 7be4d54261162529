#pragma once

#include <QByteArray>

#include <vector>

namespace synctest {

// A stand-in for a SHA-256 digest: 32 bytes of one value.
inline QByteArray digest(char fill)
{
    return QByteArray(32, fill);
}

// The parts one after the other: a script of steps written as walks and single steps.
template<typename Step>
std::vector<Step> joined(std::vector<std::vector<Step>> parts)
{
    std::vector<Step> steps;
    for (const auto &part : parts)
        steps.insert(steps.end(), part.begin(), part.end());
    return steps;
}

} // namespace synctest
