/*
 * Reads typed fields out of a JSON object by tag index, the counterpart of JsonWriter. The
 * getField() overloads go through lookup(): a missing field leaves the target as it was and is
 * noted in m_errorText, while a present value of the wrong type gives zero, false or an empty
 * value without a note. They ignore the limit and return the reader for chaining.
 */
#include "scene/serialization/json-source.h"

#include "serialization/json-keys.h"

#include <cmath>
#include <limits>

namespace serialization {

namespace {

// A whole number within the signed 32-bit range, else 0.
std::int32_t jsonSourceInt32(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The range is tested before the cast because converting a double that does not fit is
    // undefined. Both 2.5 and 4294967295 give 0.
    if (!std::isfinite(number) || std::floor(number) != number
        || number < std::numeric_limits<std::int32_t>::min()
        || number > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t>(number);
}

} // namespace

void JsonReader::setFieldNames(FieldNames names)
{
    detail::fillFieldNames(m_fieldNames, names);
}

QString JsonReader::keyFor(int index) const
{
    return detail::fieldKey(m_fieldNames, index);
}

std::optional<QJsonValue> JsonReader::lookup(int index)
{
    const QString key = keyFor(index);
    auto it = m_object.constFind(key);
    if (it != m_object.constEnd())
        return it.value();
    // Noted even when the decimal key below is then found, so a text in m_errorText does not prove
    // that a field was absent. For an index without a name both keys are the same, and a miss is
    // noted twice.
    m_errorText += "Missing tag " + key.toStdString() + "\n";
    const QString decimal = QString::number(index);
    it = m_object.constFind(decimal);
    if (it != m_object.constEnd())
        return it.value();
    m_errorText += "Missing tag " + decimal.toStdString() + "\n";
    return std::nullopt;
}

JsonReader JsonReader::nestedReader(QJsonObject object, FieldNames names)
{
    // Created before the copy below, so that the nested reader is handed existing conversions and
    // does not start with none.
    if (!m_conversions)
        Conversions::create(m_conversions);
    JsonReader nested(std::move(object));
    nested.setFieldNames(names);
    nested.m_conversions = m_conversions;
    return nested;
}

crdt::Id JsonReader::readId(const QJsonValue &value)
{
    if (!m_conversions)
        Conversions::create(m_conversions);
    // Anything but a string gives a default id, which is not passed through the conversions.
    if (!value.isString())
        return crdt::Id();
    return m_conversions->convert(crdt::Id::fromString(value.toString().toUtf8()));
}

// A one-byte flag: any number but 0 sets it.
JsonReader &JsonReader::getField(int index, bool &target, std::uint32_t)
{
    // Follows the whole-number rule of jsonSourceInt32(): 1 and -1 set the flag, while 0.5 and a
    // JSON true clear it.
    if (const auto value = lookup(index))
        target = jsonSourceInt32(*value) != 0;
    return *this;
}

JsonReader &JsonReader::getField(int index, std::uint8_t &target, std::uint32_t)
{
    if (const auto value = lookup(index))
        target = static_cast<std::uint8_t>(jsonSourceInt32(*value));
    return *this;
}

JsonReader &JsonReader::getField(int index, std::uint32_t &target, std::uint32_t)
{
    if (const auto value = lookup(index))
        target = static_cast<std::uint32_t>(jsonSourceInt32(*value));
    return *this;
}

JsonReader &JsonReader::getField(int index, std::int32_t &target, std::uint32_t)
{
    if (const auto value = lookup(index))
        target = jsonSourceInt32(*value);
    return *this;
}

JsonReader &JsonReader::getField(int index, float &target, std::uint32_t)
{
    if (const auto value = lookup(index))
        target = value->isDouble() ? static_cast<float>(value->toDouble()) : 0.0f;
    return *this;
}

JsonReader &JsonReader::getField(int index, double &target, std::uint32_t)
{
    if (const auto value = lookup(index))
        target = value->isDouble() ? value->toDouble() : 0.0;
    return *this;
}

JsonReader &JsonReader::getField(int index, crdt::Id &target, std::uint32_t)
{
    if (const auto value = lookup(index))
        target = readId(*value);
    return *this;
}

JsonReader &JsonReader::getField(int index, QString &target, std::uint32_t)
{
    if (const auto value = lookup(index))
        target = value->toString();
    return *this;
}

JsonReader &JsonReader::getField(int index, QPointF &target, std::uint32_t)
{
    if (const auto value = lookup(index)) {
        // A value that is no object acts as an empty one, and a coordinate that is absent or not a
        // number counts as 0: an object with only x at 3 gives (3, 0).
        const QJsonObject point = value->toObject();
        target = QPointF(point.value(QStringLiteral("x")).toDouble(),
                         point.value(QStringLiteral("y")).toDouble());
    }
    return *this;
}

} // namespace serialization
