#include "crdt/id.h"

#include <cctype>
#include <charconv>
#include <limits>

namespace crdt {

namespace {

// Reads an unsigned decimal number after optional blanks, as a formatted stream would.
template<typename Number>
bool readIdNumber(std::string_view text, std::size_t &at, Number &number)
{
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    const char *begin = text.data() + at;
    const char *end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(begin, end, number);
    if (error != std::errc())
        return false;
    at += static_cast<std::size_t>(ptr - begin);
    return true;
}

} // namespace

QByteArray Id::toString() const
{
    const std::string text = fmt::format("{}", *this);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

Id Id::fromString(const QByteArray &text)
{
    return fromString(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

Id Id::fromString(std::string_view text)
{
    std::size_t at = 0;
    std::uint16_t author = 0;
    std::uint64_t counter = 0;
    if (!readIdNumber(text, at, author))
        return {};
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    if (at >= text.size())
        return Id(author, 0);
    ++at; // the separator, a colon in every stored text
    if (!readIdNumber(text, at, counter))
        return Id(author, 0);
    return Id(author, counter);
}

QByteArray idRangeToString(Id first, Id last)
{
    return first.toString() + '-' + last.toString();
}

QDebug operator<<(QDebug debug, Id id)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << id.author() << ':' << id.counter();
    return debug;
}

} // namespace crdt
