#pragma once

// The one check per kind for ids and names that come from outside: a synced content file,
// a metadata file, a folder listing, the network. Every such id becomes part of a file
// name, and some of those names are removed with everything below them, so an id such as
// ".." must never get that far. Every reader of outside input passes its ids through the
// accept* functions, which warn about what they refuse; the is* forms only answer.
//
// Entry ids are UUID texts, the fixed folders "trash" and "templates", and the root "."
// (the library folder itself). Page ids are UUID texts. A resource is a UUID text, ".",
// and an extension without separators.

#include "entryfile/entry-id.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <string_view>

namespace entry {

bool isValidEntryId(QByteArrayView id);
inline bool isValidEntryId(const Id &id)
{
    return isValidEntryId(id.toByteArrayView());
}
bool isValidPageId(QStringView id);
bool isValidResourceName(QStringView name);

// An entry's visible name, in UTF-16 units. Names come in from bundles, synced metadata files
// and imported books, and every card, row, path and export name shows them: a bundle of
// 2.5 KB named by a million characters took 1.1 GB to show, for as long as it was in the
// library, and went on to every device of the account. A person names nothing this long.
inline constexpr qsizetype MaxVisibleNameLength = 1000;
// The name cut to MaxVisibleNameLength, never between the halves of a surrogate pair.
QString boundedVisibleName(const QString &name);

// source names the reader in the warning ("page map", "copy markers").
bool acceptEntryId(const Id &id, std::string_view source);
bool acceptPageId(QStringView id, std::string_view source);
bool acceptResourceName(QStringView name, std::string_view source);

} // namespace entry
