#pragma once

// Reads fields back out of a JSON mirror object by key: ids, strings, numbers, points, and
// the nested values and lists of the value codecs, each nested object by a reader of its own
// that shares the id conversions. A field is looked up under its name and then under its
// index in decimal; each lookup that misses adds a "Missing tag <key>" line to the error
// text, and a field found under neither key leaves its target as it was. Values of the wrong
// JSON type read as 0 or an empty string. The reader never fails; the caller decides what
// the error text means.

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
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace serialization {

class JsonReader
{
public:
    explicit JsonReader(QJsonObject object) : m_object(std::move(object)) { }

    void setFieldNames(FieldNames names);
    const QStringList &fieldNames() const { return m_fieldNames; }

    const std::shared_ptr<Conversions> &conversions() const { return m_conversions; }
    void setConversions(std::shared_ptr<Conversions> conversions)
    {
        m_conversions = std::move(conversions);
    }

    // The limit is taken so that codecs call both reader kinds alike; it is not used.
    JsonReader &getField(int index, bool &target, std::uint32_t limit = 0);
    JsonReader &getField(int index, std::uint8_t &target, std::uint32_t limit = 0);
    JsonReader &getField(int index, std::uint32_t &target, std::uint32_t limit = 0);
    JsonReader &getField(int index, std::int32_t &target, std::uint32_t limit = 0);
    JsonReader &getField(int index, float &target, std::uint32_t limit = 0);
    JsonReader &getField(int index, double &target, std::uint32_t limit = 0);
    JsonReader &getField(int index, crdt::Id &target, std::uint32_t limit = 0);
    JsonReader &getField(int index, QString &target, std::uint32_t limit = 0);
    // {"x": x, "y": y}; a coordinate that is absent or not a number reads as 0.
    JsonReader &getField(int index, QPointF &target, std::uint32_t limit = 0);

    template<typename E>
    requires std::is_enum_v<E> JsonReader &getField(int index, E &target, std::uint32_t limit = 0)
    {
        return getEnumField(*this, index, target, limit);
    }

    // A value with fields of its own, read in place from its object by a reader of its own
    // (its kind's names, these conversions), whose error text is dropped with it.
    template<Coded T>
    JsonReader &getField(int index, T &target, std::uint32_t = 0)
    {
        getObject(index, Codec<T>::fieldNames,
                  [&](JsonReader &nested) { Codec<T>::read(nested, target, 0); });
        return *this;
    }
    // Lists: every object of the array is read into a fresh value and appended.
    template<Coded T>
    JsonReader &getField(int index, std::vector<T> &target, std::uint32_t = 0)
    {
        return getElements(index, target);
    }
    template<Coded T>
    JsonReader &getField(int index, QList<T> &target, std::uint32_t = 0)
    {
        return getElements(index, target);
    }

    // The string the binary form stores untagged in front of a value's fields: the writer
    // keys it as the value's first field.
    void getString(QString &target, std::uint32_t limit = 0) { getField(1, target, limit); }
    // Undecoded bytes have no JSON form: the target keeps what it holds.
    template<typename Bytes>
    void readBytes(Bytes &, std::uint32_t)
    { }

    // The field's JSON value as it stands; nothing when neither key is there.
    std::optional<QJsonValue> getValue(int index) { return lookup(index); }
    // A nested object of the caller's form: contents(reader) reads it with a reader of its
    // own over the object, given names and these conversions. False when the field is
    // absent; a value that is not an object reads as an empty one.
    template<typename F>
    bool getObject(int index, FieldNames names, F &&contents)
    {
        const std::optional<QJsonValue> value = lookup(index);
        if (!value)
            return false;
        JsonReader nested = nestedReader(value->toObject(), names);
        contents(nested);
        return true;
    }
    // A map keyed by ids, as the writer stores it: an array of {"key": id, "value": object}.
    // entry(key, reader) reads one value; keys pass through the id conversion like every id.
    template<typename F>
    JsonReader &getMap(int index, FieldNames names, F &&entry)
    {
        const std::optional<QJsonValue> value = lookup(index);
        if (!value)
            return *this;
        for (const QJsonValue &element : value->toArray()) {
            const QJsonObject object = element.toObject();
            JsonReader nested
                = nestedReader(object.value(QStringLiteral("value")).toObject(), names);
            entry(nested.readId(object.value(QStringLiteral("key"))), nested);
        }
        return *this;
    }

    const QJsonObject &object() const { return m_object; }
    const std::string &errorText() const { return m_errorText; }

    QString keyFor(int index) const;

private:
    std::optional<QJsonValue> lookup(int index);
    JsonReader nestedReader(QJsonObject object, FieldNames names);
    // The id of a JSON value, through the id conversion.
    crdt::Id readId(const QJsonValue &value);

    template<typename List>
    JsonReader &getElements(int index, List &target)
    {
        using T = typename List::value_type;
        const std::optional<QJsonValue> value = lookup(index);
        if (!value)
            return *this;
        for (const QJsonValue &element : value->toArray()) {
            JsonReader nested = nestedReader(element.toObject(), Codec<T>::fieldNames);
            T item {};
            Codec<T>::read(nested, item, 0);
            target.push_back(std::move(item));
        }
        return *this;
    }

    QJsonObject m_object;
    std::string m_errorText;
    QStringList m_fieldNames;
    std::shared_ptr<Conversions> m_conversions;
};

} // namespace serialization
