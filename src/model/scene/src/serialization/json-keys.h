#pragma once

// The keys of JSON mirror fields, shared by the JSON writer and reader.

#include "scene/serialization/tagged-encoding.h"

#include <QString>
#include <QStringList>

namespace serialization::detail {

// Fills an empty list from a name table; a list that has names keeps them.
void fillFieldNames(QStringList &list, FieldNames names);
// The name at the index, or the index in decimal past the end of the names.
QString fieldKey(const QStringList &names, int index);

} // namespace serialization::detail
