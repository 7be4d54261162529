#include "pestd/assert.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace pestd {
namespace {

void writeToStandardError(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

struct HandlerSlot
{
    std::mutex mutex;
    assertion_message_handler handler = writeToStandardError;
};

// A function-local static, so that checks failing during static initialisation of other
// translation units still find a handler.
HandlerSlot &handlerSlot()
{
    static HandlerSlot slot;
    return slot;
}

} // namespace

assertion_message_handler assertionMessageHandler()
{
    auto &slot = handlerSlot();
    std::lock_guard lock(slot.mutex);
    return slot.handler;
}

void setAssertionMessageHandler(assertion_message_handler handler)
{
    auto &slot = handlerSlot();
    std::lock_guard lock(slot.mutex);
    slot.handler = handler ? std::move(handler) : assertion_message_handler(writeToStandardError);
}

void fail_assertion(const source_location &location, std::string_view message)
{
    const std::string head = message.empty() ? std::string("Expected to be true")
                                             : fmt::format("Condition failed: {}", message);
    // This build captures no stack trace, so the " See the stacktrace below:" suffix of
    // platforms that do is never appended.
    const std::string text = fmt::format("{} ({} {}:{}:{})", head, location.function,
                                         location.file, location.line, location.column);
    const auto handler = assertionMessageHandler();
    handler(text);
    // Not std::terminate(): libstdc++'s default terminate handler adds a second line
    // ("terminate called without an active exception") to the one this check writes.
    std::abort();
}

} // namespace pestd
