#pragma once

// The one check of a path that a book names (a manifest href, a font source, a
// table-of-contents target, a resource a fragment refers to) before anything reads it: the
// path is cleaned against the book's root and refused when it leaves it.

#include <QString>

#include <optional>

namespace epub {

// A path relative to the book's root, cleaned ("a/./b/../c" is "a/c"). Nothing when it is
// empty, absolute, holds a backslash, a NUL or a drive letter, or climbs above the root.
std::optional<QString> bookPath(const QString &path);

// The book path of href written in a file whose folder is base (empty or ending in "/").
// The fragment part after "#" is kept as written, without the "#" when it is empty.
std::optional<QString> resolveBookPath(const QString &base, const QString &href);

} // namespace epub
