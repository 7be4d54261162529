/*
 * Formats a pefs::Error through fmt as its type, message and quoted, escaped path.
 */
#include "filesystem/error.h"

fmt::format_context::iterator fmt::formatter<pefs::Error>::format(const pefs::Error &error,
                                                                  format_context &context) const
{
    // Kept in a named variable because the view below borrows its bytes until format_to returns.
    const std::u8string utf8 = error.path.u8string();
    const std::string_view path(reinterpret_cast<const char *>(utf8.data()), utf8.size());
    return fmt::format_to(context.out(), "pefs::Error({}): {} {:?}", error.type, error.message,
                          path);
}
