#pragma once

// The JSON mirror of the tagged records: JsonWriter takes the same putField calls as the
// binary writers and stores each field in a QJsonObject under the field's name (or its index
// in decimal past the end of the kind's name table). A nested value becomes a nested object
// written by a writer of its own with the kind's names; unlike a binary sub-block, a nested
// object without fields is still stored. Bytes a reader did not decode have no JSON form.
// The writer cannot fail.

#include "scene/serialization/tagged-conversions.h"
#include "scene/serialization/tagged-encoding.h"

#include "crdt/id.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace serialization {

class JsonWriter
{
public:
    JsonWriter() = default;

    // Taken only while the writer has no names yet.
    void setFieldNames(FieldNames names);
    const QStringList &fieldNames() const { return m_fieldNames; }

    // Shared with every nested writer made from this one; may be empty.
    const std::shared_ptr<Conversions> &conversions() const { return m_conversions; }
    void setConversions(std::shared_ptr<Conversions> conversions)
    {
        m_conversions = std::move(conversions);
    }

    // 8- and 32-bit values as the signed 32-bit integer of the same bits, floats widened.
    JsonWriter &putSmallInt(int index, std::uint8_t value);
    JsonWriter &putInt(int index, std::uint32_t value);
    JsonWriter &putDouble(int index, double value);

    // A character literal would otherwise pass as a bool.
    JsonWriter &putField(int index, const char *value) = delete;
    JsonWriter &putField(int index, bool value) { return putSmallInt(index, value ? 1 : 0); }
    JsonWriter &putField(int index, std::uint8_t value) { return putSmallInt(index, value); }
    JsonWriter &putField(int index, std::uint32_t value) { return putInt(index, value); }
    JsonWriter &putField(int index, std::int32_t value)
    {
        return putInt(index, static_cast<std::uint32_t>(value));
    }
    JsonWriter &putField(int index, float value) { return putDouble(index, value); }
    JsonWriter &putField(int index, double value) { return putDouble(index, value); }
    // "author:counter", after the id conversion.
    JsonWriter &putField(int index, crdt::Id value);
    // {"x": x, "y": y}
    JsonWriter &putField(int index, const QPointF &value);
    JsonWriter &putField(int index, const QString &value);

    template<typename E>
    requires std::is_enum_v<E> JsonWriter &putField(int index, E value)
    {
        using U = std::underlying_type_t<E>;
        if constexpr (sizeof(U) == 1)
            return putSmallInt(index, static_cast<std::uint8_t>(value));
        else
            return putInt(index, static_cast<std::uint32_t>(value));
    }

    template<Coded T>
    JsonWriter &putField(int index, const T &value)
    {
        if (index > 0)
            putValue(index, nestedObject(value));
        return *this;
    }
    template<Coded T>
    JsonWriter &putField(int index, const std::vector<T> &list)
    {
        return putList(index, list);
    }
    template<Coded T>
    JsonWriter &putField(int index, const QList<T> &list)
    {
        return putList(index, list);
    }
    template<Coded V>
    JsonWriter &putField(int index, const std::unordered_map<crdt::Id, V> &map)
    {
        return putMap(index, map);
    }

    // An array of objects, one per element, in range order.
    template<typename Range>
    JsonWriter &putList(int index, const Range &range)
    {
        if (index <= 0)
            return *this;
        QJsonArray array;
        for (const auto &element : range)
            array.append(nestedObject(element));
        return putValue(index, array);
    }
    // An array of {"key": id, "value": object} in the map's iteration order; keys are
    // written as held, without conversion.
    template<typename Map>
    JsonWriter &putMap(int index, const Map &map)
    {
        if (index <= 0)
            return *this;
        QJsonArray array;
        for (const auto &[key, value] : map) {
            QJsonObject entry;
            entry.insert(QStringLiteral("key"), QString::fromLatin1(key.toString()));
            entry.insert(QStringLiteral("value"), nestedObject(value));
            array.append(entry);
        }
        return putValue(index, array);
    }

    // The string that the binary form writes untagged in front of a value's fields.
    JsonWriter &putRawString(int index, const QString &text) { return putField(index, text); }
    // Undecoded bytes have no JSON form.
    void putBytes(const std::vector<std::uint8_t> &) { }
    void putTrailing(const std::vector<std::uint8_t> &, std::uint8_t, std::uint8_t) { }
    // A value of a form of the caller's own.
    JsonWriter &putValue(int index, const QJsonValue &value);

    // The object of a nested value, written with its kind's names and these conversions.
    template<Coded T>
    QJsonObject nestedObject(const T &value) const
    {
        JsonWriter nested;
        nested.setFieldNames(Codec<T>::fieldNames);
        nested.m_conversions = m_conversions;
        Codec<T>::write(nested, value);
        return nested.m_object;
    }

    const QJsonObject &object() const { return m_object; }
    QJsonValue value() const { return m_object; }

    // The key of a field: its name, or its index in decimal past the end of the names.
    QString keyFor(int index) const;

private:
    QJsonObject m_object;
    QStringList m_fieldNames;
    std::shared_ptr<Conversions> m_conversions;
};

} // namespace serialization
