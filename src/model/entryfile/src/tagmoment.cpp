/*
 * Pairs a tag name with the timestamp at which it was set, reads and writes the pair as JSON, and
 * defines the name ordering that the tag containers and page tags share. Moments sort by timestamp
 * and then by name.
 */
#include "entryfile/tagmoment.h"

#include "pestd/assert.h"

#include <QJsonValue>

#include <cmath>

namespace tag {

std::strong_ordering compareNames(const QString &a, const QString &b)
{
    const int order = QString::compare(a, b, Qt::CaseSensitive);
    return order < 0 ? std::strong_ordering::less
                     : (order > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
}

std::strong_ordering operator<=>(const Name &a, const Name &b)
{
    return compareNames(a.value, b.value);
}

} // namespace tag

namespace {

// The integer part of a number from 0 up to 2^64; anything else, which stored files are not
// expected to hold, reads as 0.
std::uint64_t timestampFrom(const QJsonValue &value)
{
    const double number = value.toDouble();
    constexpr double kTwoTo64 = 18446744073709551616.0;
    // The comparisons are negated so that NaN is caught as well. The upper limit matters because
    // converting a double outside the integer's range is undefined. 12.9 becomes 12, -1 becomes 0.
    if (!value.isDouble() || !(number >= 0) || !(number < kTwoTo64))
        return 0;
    return static_cast<std::uint64_t>(number);
}

} // namespace

TagMoment::TagMoment(QString name, std::uint64_t timestamp)
    : m_timestamp(timestamp), m_name(std::move(name))
{
    PESTD_ASSERT(!m_name.isEmpty());
}

// A missing name, or one that is not a string, reads as empty and is refused here, before the
// constructor's assertion.
pestd::expected<TagMoment, std::string> TagMoment::fromJson(const QJsonObject &object)
{
    const QString name = object.value(QStringLiteral("name")).toString();
    if (name.isEmpty())
        return pestd::make_unexpected(std::string("tagname can't be empty"));
    return TagMoment(name, timestampFrom(object.value(QStringLiteral("timestamp"))));
}

QJsonObject TagMoment::toJson() const
{
    // JSON numbers are doubles, so timestamps are exact up to 2^53; 9007199254740993 would be
    // written as 9007199254740992.
    return {{QStringLiteral("name"), m_name},
            {QStringLiteral("timestamp"), static_cast<double>(m_timestamp)}};
}

std::strong_ordering operator<=>(const TagMoment &a, const TagMoment &b)
{
    if (const auto order = a.m_timestamp <=> b.m_timestamp; order != 0)
        return order;
    return tag::compareNames(a.m_name, b.m_name);
}
