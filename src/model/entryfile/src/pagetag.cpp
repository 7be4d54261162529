/*
 * Ties a tag's name and timestamp to the page that carries it, converts the whole to and from one
 * flat JSON object, and orders such tags by moment first and page id last.
 */
#include "entryfile/pagetag.h"

#include "pestd/assert.h"

PageTag::PageTag(TagMoment moment, QString pageId)
    : m_moment(std::move(moment)), m_pageId(std::move(pageId))
{
    PESTD_ASSERT(!m_pageId.isEmpty());
}

PageTag::PageTag(QString pageId, QString name, std::uint64_t timestamp)
    : PageTag(TagMoment(std::move(name), timestamp), std::move(pageId))
{ }

// Both ways to an empty name or page id end in an error here, before a constructor could run into
// its assertion. A pageId that is missing or not a string reads as empty.
pestd::expected<PageTag, std::string> PageTag::fromJson(const QJsonObject &object)
{
    auto moment = TagMoment::fromJson(object);
    if (!moment)
        return pestd::make_unexpected(moment.unwrap_error_as());
    const QString pageId = object.value(QStringLiteral("pageId")).toString();
    if (pageId.isEmpty())
        return pestd::make_unexpected(std::string("PageTag must have pageId"));
    return PageTag(std::move(moment).unwrap_as(), pageId);
}

QJsonObject PageTag::toJson() const
{
    QJsonObject object = m_moment.toJson();
    object.insert(QStringLiteral("pageId"), m_pageId);
    return object;
}

std::strong_ordering operator<=>(const PageTag &a, const PageTag &b)
{
    if (const auto order = a.m_moment <=> b.m_moment; order != 0)
        return order;
    return tag::compareNames(a.m_pageId, b.m_pageId);
}
