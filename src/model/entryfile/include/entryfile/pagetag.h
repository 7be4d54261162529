#pragma once

// A tag on one page of a document: a tag moment and the page's id.

#include "entryfile/tagmoment.h"

#include <QJsonObject>
#include <QString>

#include <fmt/format.h>

#include <compare>
#include <cstdint>
#include <string>

class PageTag
{
public:
    // Neither the page id nor the name may be empty (a programming error).
    PageTag(TagMoment moment, QString pageId);
    PageTag(QString pageId, QString name, std::uint64_t timestamp);

    // The tag moment's failures first, then "PageTag must have pageId".
    static pestd::expected<PageTag, std::string> fromJson(const QJsonObject &object);
    QJsonObject toJson() const;

    const TagMoment &moment() const { return m_moment; }
    std::uint64_t timestamp() const { return m_moment.timestamp(); }
    const QString &name() const { return m_moment.name(); }
    const QString &pageId() const { return m_pageId; }

    // By timestamp, name, then page id.
    friend std::strong_ordering operator<=>(const PageTag &a, const PageTag &b);
    friend bool operator==(const PageTag &a, const PageTag &b)
    {
        return a.m_moment == b.m_moment && a.m_pageId == b.m_pageId;
    }

private:
    TagMoment m_moment;
    QString m_pageId;
};

template<>
struct fmt::formatter<PageTag> : fmt::formatter<fmt::string_view>
{
    // ["work":5, page: <id>]
    auto format(const PageTag &tag, format_context &context) const
    {
        return fmt::format_to(context.out(), "[\"{}\":{}, page: {}]", tag.name().toStdString(),
                              tag.timestamp(), tag.pageId().toStdString());
    }
};
