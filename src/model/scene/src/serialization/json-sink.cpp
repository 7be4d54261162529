/*
 * Builds a JSON object field by field, turning tag indexes into names and values into JSON types.
 * It also defines the key helpers that JsonReader uses, so both sides name a field alike. The put
 * methods store through putValue(), which drops indexes below 1, and return the writer for
 * chaining.
 */
#include "scene/serialization/json-sink.h"

#include "serialization/json-keys.h"

namespace serialization {

void detail::fillFieldNames(QStringList &list, FieldNames names)
{
    if (!list.isEmpty())
        return;
    for (const char *name : names)
        list.append(QString::fromLatin1(name));
}

QString detail::fieldKey(const QStringList &names, int index)
{
    // The tag index addresses the list directly, so entry 0 names no written field. With eight
    // names, index 7 takes the last one and index 9 becomes the key "9".
    return index >= 0 && index < names.size() ? names.at(index) : QString::number(index);
}

void JsonWriter::setFieldNames(FieldNames names)
{
    detail::fillFieldNames(m_fieldNames, names);
}

QString JsonWriter::keyFor(int index) const
{
    return detail::fieldKey(m_fieldNames, index);
}

JsonWriter &JsonWriter::putValue(int index, const QJsonValue &value)
{
    if (index > 0)
        m_object.insert(keyFor(index), value);
    return *this;
}

JsonWriter &JsonWriter::putSmallInt(int index, std::uint8_t value)
{
    return putValue(index, static_cast<int>(value));
}

JsonWriter &JsonWriter::putInt(int index, std::uint32_t value)
{
    // The bits as a signed number: 0xFF000000 appears as -16777216.
    return putValue(index, static_cast<std::int32_t>(value));
}

JsonWriter &JsonWriter::putDouble(int index, double value)
{
    return putValue(index, value);
}

JsonWriter &JsonWriter::putField(int index, crdt::Id value)
{
    if (index <= 0)
        return *this;
    // Created on the first id and kept for later ones; the return above avoids creating them for
    // an id that is not stored.
    if (!m_conversions)
        Conversions::create(m_conversions);
    return putValue(index, QString::fromLatin1(m_conversions->convert(value).toString()));
}

JsonWriter &JsonWriter::putField(int index, const QPointF &value)
{
    if (index <= 0)
        return *this;
    QJsonObject point;
    point.insert(QStringLiteral("x"), value.x());
    point.insert(QStringLiteral("y"), value.y());
    return putValue(index, point);
}

JsonWriter &JsonWriter::putField(int index, const QString &value)
{
    return putValue(index, value);
}

} // namespace serialization
