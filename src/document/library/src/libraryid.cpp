/*
 * Converts a LibraryId to the slash-separated text of a navigation EntityId and back. The text is
 * the root word, an entry id, entry/page, or entry/page/content, and reading checks the shape that
 * writing produces.
 */
#include "library/libraryid.h"

namespace pefm::libs::library {

namespace {

const QString kRootText = QStringLiteral("root");

} // namespace

pestd::expected<LibraryId, std::string> LibraryId::forPage(const entry::Id &entryId,
                                                           const QString &pageId)
{
    if (pageId.isEmpty())
        return pestd::make_unexpected(
            std::string("LibraryId referring to a page cannot have an empty pageId"));
    LibraryId id(entryId);
    id.pageId = pageId;
    return id;
}

pestd::expected<LibraryId, std::string>
LibraryId::withContent(const entry::Id &entryId, const QString &pageId, const QString &content)
{
    // An empty page id is left unset, as content need not belong to a page.
    LibraryId id(entryId);
    if (!pageId.isEmpty())
        id.pageId = pageId;
    id.content = content;
    return id;
}

navigation::EntityId LibraryId::toEntityId() const
{
    if (entryId.isEmpty())
        return navigation::EntityId(kRootText);
    const QString entryText = entryId.toString();
    // Without a page the middle part stays empty, as in "e//(x)", so the content is still found
    // after the second slash.
    if (content)
        return navigation::EntityId(entryText + u'/' + pageId.value_or(QString()) + u'/'
                                    + *content);
    if (pageId)
        return navigation::EntityId(entryText + u'/' + *pageId);
    return navigation::EntityId(entryText);
}

pestd::expected<LibraryId, std::string>
LibraryId::fromEntityId(const navigation::EntityId &entityId)
{
    const QString &text = entityId.id();
    if (text == kRootText)
        return LibraryId();
    const qsizetype first = text.indexOf(u'/');
    if (first < 0)
        return LibraryId(entry::Id(text));
    const entry::Id entryId(QStringView(text).first(first));
    const qsizetype second = text.indexOf(u'/', first + 1);
    // Text such as "e/" arrives here with an empty page and is refused by forPage.
    if (second < 0)
        return forPage(entryId, text.sliced(first + 1));
    const QString content = text.sliced(second + 1);
    // The search result's text form; its own reader belongs to the search code.
    if (!content.startsWith(u'('))
        return pestd::make_unexpected("LibraryId content must begin with '(': "
                                      + content.left(48).toStdString());
    // For "e/p/(x/y)" the slashes found are at 1 and 3, giving page "p" and content "(x/y)"; later
    // slashes stay in the content.
    return withContent(entryId, text.sliced(first + 1, second - first - 1), content);
}

} // namespace pefm::libs::library
