#pragma once

// The library's name of one navigation entity: an entry, a page of a document, or a place
// inside a page (a search hit), and its text form as a navigation entity id:
//
//   root                          the library root (an empty entry id)
//   <entry>                       a folder or a file
//   <entry>/<page>                a page
//   <entry>/<page>/<content>      a place in a page; <page> may be empty
//
// The content part is the search result's own text form, which begins with "("; it is kept
// as that text. A plain value, no thread affinity.

#include "entryfile/entry-id.h"

#include "navigation/entity.h"

#include "pestd/expected.h"

#include <QString>

#include <fmt/format.h>

#include <optional>
#include <string>

namespace pefm::libs::library {

class LibraryId
{
public:
    LibraryId() = default;
    explicit LibraryId(entry::Id entryId) : entryId(std::move(entryId)) { }

    static pestd::expected<LibraryId, std::string> forPage(const entry::Id &entryId,
                                                           const QString &pageId);
    // Never an error; an empty page id leaves the page out.
    static pestd::expected<LibraryId, std::string>
    withContent(const entry::Id &entryId, const QString &pageId, const QString &content);

    navigation::EntityId toEntityId() const;
    static pestd::expected<LibraryId, std::string>
    fromEntityId(const navigation::EntityId &entityId);

    friend bool operator==(const LibraryId &, const LibraryId &) = default;

    entry::Id entryId;
    std::optional<QString> pageId;
    std::optional<QString> content;
};

} // namespace pefm::libs::library

template<>
struct fmt::formatter<pefm::libs::library::LibraryId> : fmt::formatter<fmt::string_view>
{
    auto format(const pefm::libs::library::LibraryId &id, format_context &context) const
    {
        const auto optionalText = [](const std::optional<QString> &value) {
            return value ? "optional(" + value->toStdString() + ")" : std::string("none");
        };
        return fmt::format_to(context.out(), "LibraryId{{entryId={}, pageId={}, content={}}} ",
                              id.entryId, optionalText(id.pageId), optionalText(id.content));
    }
};
