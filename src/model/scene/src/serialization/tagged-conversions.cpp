#include "scene/serialization/tagged-conversions.h"

namespace serialization {

void Conversions::create(std::shared_ptr<Conversions> &conversions)
{
    conversions = std::make_shared<Conversions>();
}

crdt::Id Conversions::convert(crdt::Id id) const
{
    // The null id stands for "no id" in every author table.
    if (id.isNull())
        return id;
    if (m_authorConversion)
        return *m_authorConversion ? crdt::Id((*m_authorConversion)(id.author()), id.counter())
                                   : id;
    if (m_idConversion)
        return *m_idConversion ? (*m_idConversion)(id) : id;
    return id;
}

} // namespace serialization
