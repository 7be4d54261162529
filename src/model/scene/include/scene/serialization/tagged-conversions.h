#pragma once

// Conversions of stored ids. A page file numbers its authors by its own author table; when
// it is read into a document whose table numbers them differently, every author index is
// translated while ids are read, without any value codec knowing. The registry holds at
// most one id conversion: both signatures are registered under the key of crdt::Id.

#include "crdt/id.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace serialization {

class Function
{
public:
    virtual ~Function() = default;
};

template<typename Signature>
class ConversionFunction : public Function
{
public:
    explicit ConversionFunction(std::function<Signature> callable) : m_callable(std::move(callable))
    { }
    const std::function<Signature> &callable() const { return m_callable; }

private:
    std::function<Signature> m_callable;
};

using AuthorConversion = std::uint16_t(std::uint16_t);
using IdConversion = crdt::Id(crdt::Id);

class Conversions
{
public:
    using TypeKey = std::size_t;

    template<typename T>
    static TypeKey keyOf()
    {
        return typeid(T).hash_code();
    }
    static TypeKey idKey() { return keyOf<crdt::Id>(); }

    Conversions() = default;
    // A moved-from registry is empty, and keeps no pointer into the functions it gave away.
    Conversions(Conversions &&other) noexcept { *this = std::move(other); }
    Conversions &operator=(Conversions &&other) noexcept
    {
        m_functions = std::exchange(other.m_functions, {});
        m_authorConversion = std::exchange(other.m_authorConversion, nullptr);
        m_idConversion = std::exchange(other.m_idConversion, nullptr);
        return *this;
    }

    // Replaces the pointer's object with a new, empty registry.
    static void create(std::shared_ptr<Conversions> &conversions);

    // Inserted only when no function is registered under the key yet.
    bool addConversion(TypeKey key, std::function<AuthorConversion> convert)
    {
        return insert(key, std::move(convert));
    }
    bool addConversion(TypeKey key, std::function<IdConversion> convert)
    {
        return insert(key, std::move(convert));
    }

    bool empty() const { return m_functions.empty(); }

    // The id with the registered id conversion applied, whichever signature it has: an
    // author conversion changes the author index and keeps the counter. Unchanged when
    // nothing is registered, and for the null id.
    crdt::Id convert(crdt::Id id) const;

private:
    template<typename Signature>
    bool insert(TypeKey key, std::function<Signature> convert)
    {
        auto function = std::make_unique<ConversionFunction<Signature>>(std::move(convert));
        const ConversionFunction<Signature> *registered = function.get();
        if (!m_functions.try_emplace(key, std::move(function)).second)
            return false;
        if (key == idKey()) {
            if constexpr (std::is_same_v<Signature, AuthorConversion>)
                m_authorConversion = &registered->callable();
            else
                m_idConversion = &registered->callable();
        }
        return true;
    }

    std::map<TypeKey, std::unique_ptr<Function>> m_functions;
    // The id conversion, found once when it is registered: convert runs for every id read
    // or written, and a lookup by type there cost more than the rest of an id. Entries are
    // never removed, so the pointers stay valid.
    const std::function<AuthorConversion> *m_authorConversion = nullptr;
    const std::function<IdConversion> *m_idConversion = nullptr;
};

} // namespace serialization
