#pragma once

// Reads fields back out of a JSON mirror object by key: ids, strings and numbers. A field is
// looked up under its name and then under its index in decimal; each lookup that misses adds
// a "Missing tag <key>" line to the error text, and a field found under neither key leaves
// its target as it was. Values of the wrong JSON type read as 0 or an empty string. The
// reader never fails; the caller decides what the error text means.

#include "scene/serialization/tagged-conversions.h"
#include "scene/serialization/tagged-encoding.h"

#include "crdt/id.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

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

    template<typename E>
    requires std::is_enum_v<E> JsonReader &getField(int index, E &target, std::uint32_t limit = 0)
    {
        return getEnumField(*this, index, target, limit);
    }

    const QJsonObject &object() const { return m_object; }
    const std::string &errorText() const { return m_errorText; }

    QString keyFor(int index) const;

private:
    std::optional<QJsonValue> lookup(int index);

    QJsonObject m_object;
    std::string m_errorText;
    QStringList m_fieldNames;
    std::shared_ptr<Conversions> m_conversions;
};

} // namespace serialization
