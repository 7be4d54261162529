/*
 * Two plain structs and the codecs that carry them through the tagged format. The write and read
 * functions are templates over the sink and the source, so one definition serves the memory,
 * device and counting variants alike. Element appears in Sample both as a list entry and as a
 * single nested field. Both codecs take their fields in rising index order and the undecoded bytes
 * last, so a change to write needs the same change in read.
 */
#pragma once

// A small record kind with one field of every kind the tagged readers and writers know: the
// schema of the serialization tests and of the tagged reader's fuzz target.

#include "scene/serialization/json-sink.h"
#include "scene/serialization/tagged-reader.h"
#include "scene/serialization/tagged-register.h"
#include "scene/serialization/tagged-writer.h"

#include <QPointF>
#include <QString>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace taggedtest {

struct Element
{
    std::int32_t value = 0;
    QString name;
    crdt::Id id;
    std::vector<std::uint8_t> unknown;

    bool operator==(const Element &) const = default;
};

struct Sample
{
    std::uint8_t small = 0;
    std::uint32_t number = 0;
    float ratio = 0;
    double precise = 0;
    crdt::Id id;
    QPointF point;
    std::vector<Element> elements;
    std::unordered_map<crdt::Id, crdt::LwwRegister<float>> registers;
    // Index 9: a two-byte tag.
    QString text;
    Element nested;
    std::vector<std::uint8_t> unknown;

    // Covers unknown too, so a round trip that loses undecoded bytes compares unequal. A NaN in
    // ratio or precise makes a sample unequal to itself, and QPointF compares approximately.
    bool operator==(const Sample &) const = default;
};

// The place in the array is the field index: slot 0 is a filler and "value" belongs to index 1.
inline constexpr const char *elementFieldNames[] = {"skip", "value", "name", "id"};
inline constexpr const char *sampleFieldNames[]
    = {"skip",  "small",    "number",    "ratio", "precise", "id",
       "point", "elements", "registers", "text",  "nested"};

} // namespace taggedtest

template<>
struct serialization::Codec<taggedtest::Element>
{
    static constexpr FieldNames fieldNames = taggedtest::elementFieldNames;

    template<typename W>
    static void write(W &writer, const taggedtest::Element &value)
    {
        // Fields at their default are left out, so Element {} writes nothing and its sub-block can
        // vanish.
        if (value.value != 0)
            writer.putField(1, value.value);
        if (!value.name.isEmpty())
            writer.putField(2, value.name);
        if (!value.id.isNull())
            writer.putField(3, value.id);
        writer.putBytes(value.unknown);
    }
    template<typename R>
    static void read(R &reader, taggedtest::Element &value, std::uint32_t limit)
    {
        reader.getField(1, value.value, limit)
            .getField(2, value.name, limit)
            .getField(3, value.id, limit);
        // Has to follow the getField calls, or it would take the bytes of the known fields as
        // well.
        reader.readBytes(value.unknown, limit);
    }
};

template<>
struct serialization::Codec<taggedtest::Sample>
{
    static constexpr FieldNames fieldNames = taggedtest::sampleFieldNames;

    template<typename W>
    static void write(W &writer, const taggedtest::Sample &value)
    {
        // Unlike Element, no field is tested for its default: all ten go to the writer.
        writer.putField(1, value.small)
            .putField(2, value.number)
            .putField(3, value.ratio)
            .putField(4, value.precise)
            .putField(5, value.id)
            .putField(6, value.point)
            .putField(7, value.elements)
            .putField(8, value.registers)
            .putField(9, value.text)
            .putField(10, value.nested);
        writer.putBytes(value.unknown);
    }
    template<typename R>
    static void read(R &reader, taggedtest::Sample &value, std::uint32_t limit)
    {
        reader.getField(1, value.small, limit)
            .getField(2, value.number, limit)
            .getField(3, value.ratio, limit)
            .getField(4, value.precise, limit)
            .getField(5, value.id, limit)
            .getField(6, value.point, limit)
            .getField(7, value.elements, limit)
            .getField(8, value.registers, limit)
            .getField(9, value.text, limit)
            .getField(10, value.nested, limit);
        reader.readBytes(value.unknown, limit);
    }
};
