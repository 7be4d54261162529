#pragma once

// The names of the children that a stored document schema lists, for the walk that finds
// what an account's tree references but lacks. Both versions put a child's name first on its
// line; version 4 has a preamble line after the version, which names no child.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace localcloud {

// Empty for a text that is no schema; lines whose first field is no blob name are skipped.
QList<QByteArray> schemaChildNames(QByteArrayView schema);

} // namespace localcloud
