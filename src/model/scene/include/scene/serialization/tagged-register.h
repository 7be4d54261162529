#pragma once

// A last-writer-wins register as a record: field 1 the timestamp (an id), field 2 the value
// with its own kind's code. It keeps no undecoded bytes of its own: it also stands inline in
// map entries, where its fields end where the next key begins.

#include "scene/serialization/json-field-names.h"
#include "scene/serialization/tagged-encoding.h"

#include "crdt/lwwregister.h"

#include <cstdint>

namespace serialization {

template<typename T>
struct Codec<crdt::LwwRegister<T>>
{
    static constexpr FieldNames fieldNames = fieldnames::lwwRegister;

    template<typename W>
    static void write(W &writer, const crdt::LwwRegister<T> &value)
    {
        writer.putField(1, value.timestamp).putField(2, value.value);
    }
    template<typename R>
    static void read(R &reader, crdt::LwwRegister<T> &value, std::uint32_t limit)
    {
        reader.getField(1, value.timestamp, limit).getField(2, value.value, limit);
    }
};

} // namespace serialization
