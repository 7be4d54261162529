#pragma once

// pestd::nothrow_function_wrapper<Signature>: a callable holder whose copy, move and call
// never throw. An exception of the held callable becomes a text for the message handler,
// and the operation returns normally.

#include "pestd/assert.h"

#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace pestd {

using message_handler = std::function<void(const std::string &)>;

// Writes the text and a line feed to standard error.
void writeMessageToStandardError(const std::string &text);

namespace detail {

// Called from inside a catch block: describes the exception being handled and hands the
// text to the handler. A handler that throws in turn is ignored, there being no one left
// to tell.
void reportCurrentException(const message_handler &handler) noexcept;

} // namespace detail

template<typename Signature>
class nothrow_function_wrapper;

template<typename R, typename... Args>
class nothrow_function_wrapper<R(Args...)>
{
    static_assert(!std::is_reference_v<R>, "a call that threw has no object to refer to");

public:
    using function_type = std::function<R(Args...)>;
    // A call whose callable threw gives an empty result.
    using result_type = std::conditional_t<std::is_void_v<R>, void, std::optional<R>>;

    struct Data
    {
        function_type function;
        message_handler messageHandler = writeMessageToStandardError;
    };

    nothrow_function_wrapper() = default;

    template<typename F,
             typename = std::enable_if_t<
                 !std::is_same_v<
                     std::decay_t<F>,
                     nothrow_function_wrapper> && std::is_constructible_v<function_type, F &&>>>
    nothrow_function_wrapper(F &&function,
                             message_handler messageHandler = writeMessageToStandardError)
        : m_data {function_type(std::forward<F>(function)), std::move(messageHandler)}
    {
        PESTD_ASSERT(static_cast<bool>(m_data.messageHandler),
                     "Message handler must not be empty.");
    }

    nothrow_function_wrapper(const nothrow_function_wrapper &other) noexcept { copyFrom(other); }

    nothrow_function_wrapper(nothrow_function_wrapper &&other) noexcept
    {
        moveFrom(std::move(other));
    }

    nothrow_function_wrapper &operator=(const nothrow_function_wrapper &other) noexcept
    {
        if (this != &other)
            copyFrom(other);
        return *this;
    }

    nothrow_function_wrapper &operator=(nothrow_function_wrapper &&other) noexcept
    {
        if (this != &other)
            moveFrom(std::move(other));
        return *this;
    }

    ~nothrow_function_wrapper() = default;

    explicit operator bool() const noexcept { return static_cast<bool>(m_data.function); }

    // Calling an empty wrapper is reported like any other exception (bad_function_call).
    result_type operator()(Args... args) const noexcept
    {
        try {
            if constexpr (std::is_void_v<R>)
                m_data.function(std::forward<Args>(args)...);
            else
                return result_type(std::in_place, m_data.function(std::forward<Args>(args)...));
        } catch (...) {
            detail::reportCurrentException(m_data.messageHandler);
            if constexpr (!std::is_void_v<R>)
                return result_type();
        }
    }

    // Moves the callable out; the wrapper is empty afterwards.
    function_type release() noexcept
    {
        function_type released;
        released.swap(m_data.function);
        return released;
    }

private:
    void copyFrom(const nothrow_function_wrapper &other) noexcept
    {
        try {
            // Copied aside first, so that a throwing copy leaves this wrapper as it was.
            Data copy = other.m_data;
            swapData(copy);
        } catch (...) {
            detail::reportCurrentException(other.m_data.messageHandler);
        }
    }

    void moveFrom(nothrow_function_wrapper &&other) noexcept
    {
        swapData(other.m_data);
        // The source keeps a handler, so that calling it afterwards still only reports.
        other.m_data.function = nullptr;
        other.m_data.messageHandler = writeMessageToStandardError;
    }

    void swapData(Data &other) noexcept
    {
        m_data.function.swap(other.function);
        m_data.messageHandler.swap(other.messageHandler);
    }

    Data m_data;
};

} // namespace pestd
