#include "filesystem/error.h"

namespace pefs {

std::string_view typeName(Error::Type type)
{
    switch (type) {
    case Error::NotFound:
        return "NotFound";
    case Error::NotAccessible:
        return "NotAccessible";
    case Error::Generic:
        return "Generic";
    }
    return {};
}

} // namespace pefs

fmt::format_context::iterator
fmt::formatter<pefs::Error::Type>::format(pefs::Error::Type type, format_context &context) const
{
    const int value = static_cast<int>(type);
    // Enumerator names are looked up over the range -128..127 only; the text for values
    // outside it is the one the enumeration-name table has always printed, kept so that
    // logs stay comparable.
    if (value < -128 || value > 127) {
        return fmt::format_to(context.out(),
                              "{} /* <-- The value must be in the interval [{}, {}]. Use "
                              "magic_enum::customize::enum_range to set a different range for "
                              "{}. */",
                              value, -128, 127, "Type");
    }
    if (presentation == 'n')
        return fmt::format_to(context.out(), "{}", value);
    if (presentation != 0)
        return fmt::format_to(context.out(), "{}", pefs::typeName(type));
    return fmt::format_to(context.out(), "Type::{}", pefs::typeName(type));
}

fmt::format_context::iterator fmt::formatter<pefs::Error>::format(const pefs::Error &error,
                                                                  format_context &context) const
{
    const std::u8string utf8 = error.path.u8string();
    const std::string_view path(reinterpret_cast<const char *>(utf8.data()), utf8.size());
    return fmt::format_to(context.out(), "pefs::Error({}): {} {:?}", error.type, error.message,
                          path);
}
