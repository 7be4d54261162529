#pragma once

// The JSON form of a last-writer-wins register in a page map: {"timestamp": "<author>:
// <counter>", "value": <value>}. Older writers keyed the two fields by their index ("1",
// "2"), which readers still accept. A missing timestamp reads as never written; a missing
// value, or one of the wrong JSON type, as the register's default.

#include "crdt/id.h"
#include "crdt/lwwregister.h"
#include "crdt/uuidindexmap.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace pagemapjson {

inline QJsonValue toJsonValue(std::int32_t value)
{
    return value;
}
inline QJsonValue toJsonValue(double value)
{
    return value;
}
inline QJsonValue toJsonValue(bool value)
{
    return value;
}
inline QJsonValue toJsonValue(const QString &value)
{
    return value;
}
inline QJsonValue toJsonValue(const QByteArray &value)
{
    return QString::fromUtf8(value);
}

inline void fromJsonValue(const QJsonValue &json, std::int32_t &value)
{
    const double number = json.toDouble();
    const bool whole = json.isDouble() && std::isfinite(number) && std::floor(number) == number
        && number >= std::numeric_limits<std::int32_t>::min()
        && number <= std::numeric_limits<std::int32_t>::max();
    value = whole ? static_cast<std::int32_t>(number) : 0;
}
inline void fromJsonValue(const QJsonValue &json, double &value)
{
    value = json.toDouble();
}
// Some writers store flags as numbers.
inline void fromJsonValue(const QJsonValue &json, bool &value)
{
    value = json.isBool() ? json.toBool() : json.toDouble() != 0;
}
inline void fromJsonValue(const QJsonValue &json, QString &value)
{
    value = json.toString();
}
inline void fromJsonValue(const QJsonValue &json, QByteArray &value)
{
    value = json.toString().toUtf8();
}

template<typename T>
QJsonObject registerToJson(const crdt::LwwRegister<T> &reg)
{
    return {{QStringLiteral("timestamp"), QString::fromLatin1(reg.timestamp.toString())},
            {QStringLiteral("value"), toJsonValue(reg.value)}};
}

// The author index of a stored timestamp in the reader's table; 0 when remap lacks it.
inline crdt::Id remapped(crdt::Id id, const crdt::IndexRemap &remap)
{
    const auto it = remap.find(id.author());
    return crdt::Id(it == remap.end() ? 0 : it->second, id.counter());
}

inline QJsonValue fieldOf(const QJsonObject &object, const QString &name, const QString &index)
{
    const auto it = object.constFind(name);
    return it != object.constEnd() ? it.value() : object.value(index);
}

// The register stored as json, starting from a register that holds defaultValue.
template<typename T>
crdt::LwwRegister<T> storedRegister(const QJsonValue &json, const crdt::IndexRemap &remap,
                                    T defaultValue = T {})
{
    const QJsonObject object = json.toObject();
    crdt::LwwRegister<T> reg {std::move(defaultValue), {}};
    const QJsonValue timestamp = fieldOf(object, QStringLiteral("timestamp"), QStringLiteral("1"));
    if (timestamp.isString())
        reg.timestamp = remapped(crdt::Id::fromString(timestamp.toString().toUtf8()), remap);
    const QJsonValue value = fieldOf(object, QStringLiteral("value"), QStringLiteral("2"));
    if (!value.isUndefined())
        fromJsonValue(value, reg.value);
    return reg;
}

// A value whose timestamp counter is 0 was never written, so it reads as the default: the
// writer leaves such registers out, and two copies holding different unwritten values
// would otherwise swap them at every merge (equal timestamps take the incoming value).
template<typename T>
crdt::LwwRegister<T> registerFromJson(const QJsonValue &json, const crdt::IndexRemap &remap,
                                      T defaultValue = T {})
{
    crdt::LwwRegister<T> reg = storedRegister(json, remap, defaultValue);
    if (reg.timestamp.counter() == 0)
        reg.value = std::move(defaultValue);
    return reg;
}

} // namespace pagemapjson
