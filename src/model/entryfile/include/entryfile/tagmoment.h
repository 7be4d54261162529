#pragma once

// A tag: a user's label with the moment it was set, in milliseconds since the epoch. Tag
// lists run newest first, equal moments by descending name (the reverse of the order
// below), so that two copies of a list merge by recency.

#include "pestd/expected.h"

#include <QJsonObject>
#include <QString>

#include <fmt/format.h>

#include <compare>
#include <cstdint>
#include <string>

namespace tag {

// A tag name as a map key: case-sensitive, code unit by code unit.
struct Name
{
    QString value;

    friend bool operator==(const Name &, const Name &) = default;
    friend std::strong_ordering operator<=>(const Name &a, const Name &b);
};

// Case-sensitive, by UTF-16 code units.
std::strong_ordering compareNames(const QString &a, const QString &b);

} // namespace tag

class TagMoment
{
public:
    // The name must not be empty (a programming error).
    TagMoment(QString name, std::uint64_t timestamp);

    // Fails with "tagname can't be empty" for a missing, non-string or empty name; a
    // missing or non-numeric timestamp reads as 0.
    static pestd::expected<TagMoment, std::string> fromJson(const QJsonObject &object);
    QJsonObject toJson() const;

    std::uint64_t timestamp() const { return m_timestamp; }
    const QString &name() const { return m_name; }
    void setTimestamp(std::uint64_t timestamp) { m_timestamp = timestamp; }

    // By timestamp, then by name.
    friend std::strong_ordering operator<=>(const TagMoment &a, const TagMoment &b);
    friend bool operator==(const TagMoment &a, const TagMoment &b)
    {
        return a.m_timestamp == b.m_timestamp && a.m_name == b.m_name;
    }

private:
    std::uint64_t m_timestamp;
    QString m_name;
};

template<>
struct fmt::formatter<TagMoment> : fmt::formatter<fmt::string_view>
{
    // ["work":5]
    auto format(const TagMoment &tag, format_context &context) const
    {
        return fmt::format_to(context.out(), "[\"{}\":{}]", tag.name().toStdString(),
                              tag.timestamp());
    }
};
