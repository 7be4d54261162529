#include "scene/serialization/tagged-conversions.h"

namespace serialization {

void Conversions::create(std::shared_ptr<Conversions> &conversions)
{
    conversions = std::make_shared<Conversions>();
}

const Function *Conversions::find(TypeKey key) const
{
    const auto it = m_functions.find(key);
    return it == m_functions.end() ? nullptr : it->second.get();
}

crdt::Id Conversions::convert(crdt::Id id) const
{
    const Function *function = find(idKey());
    // The null id stands for "no id" in every author table.
    if (!function || id.isNull())
        return id;
    if (const auto *author = dynamic_cast<const ConversionFunction<AuthorConversion> *>(function)) {
        if (!author->callable())
            return id;
        // A copy: the registered callable stays as it was whatever the call does.
        auto convertAuthor = author->callable();
        return crdt::Id(convertAuthor(id.author()), id.counter());
    }
    if (const auto *whole = dynamic_cast<const ConversionFunction<IdConversion> *>(function)) {
        if (!whole->callable())
            return id;
        auto convertId = whole->callable();
        return convertId(id);
    }
    return id;
}

} // namespace serialization
