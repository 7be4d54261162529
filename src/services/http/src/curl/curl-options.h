#pragma once

// The typed setters through which every libcurl option is set (a refused option is logged
// with its name and reported as false), option names and types, and the one text form of
// libcurl's result codes: "<name>(<number>):<libcurl's description>".

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace http::curl {

// An easy handle as the transport passes it around; owned by its transfer.
class CurlHandle
{
public:
    CurlHandle() = default;
    explicit CurlHandle(CURL *handle) : m_handle(handle) { }
    CURL *get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }
    bool operator==(const CurlHandle &) const = default;

private:
    CURL *m_handle = nullptr;
};

// A curl_off_t value; on this platform it is a long, which the long setter takes already.
struct OffT
{
    curl_off_t value;
};

// The transfer object handed to libcurl as a callback's data (CURLOT_CBPTR).
struct CallbackData
{
    void *pointer;
};

bool setopt(CurlHandle handle, CURLoption option, long value);
bool setopt(CurlHandle handle, CURLoption option, OffT value);
// CURLOT_OBJECT: the transfer as private data, the share handle, a MIME structure.
bool setopt(CurlHandle handle, CURLoption option, void *object);
bool setopt(CurlHandle handle, CURLoption option, CallbackData data);
bool setopt(CurlHandle handle, CURLoption option, const char *text);
bool setopt(CurlHandle handle, CURLoption option, curl_slist *list);
bool setopt(CurlHandle handle, CURLoption option, curl_blob *blob);

// One setter for every callback signature.
template<typename Result, typename... Arguments>
bool setopt(CurlHandle handle, CURLoption option, Result (*callback)(Arguments...));

// The option's name without "CURLOPT_", "UNKNOWN OPTION" for a number libcurl does not know.
std::string optionName(CURLoption option);
// Fatal unless libcurl knows the option and declares it of the given type (a CURLOT_VALUES
// option passes as CURLOT_LONG).
const curl_easyoption *validate(CURLoption option, curl_easytype type);
std::string_view typeName(curl_easytype type);

std::string codeText(CURLcode code);
std::string codeText(CURLMcode code);
std::string codeText(CURLSHcode code);

namespace detail {
bool reportSetopt(CURLoption option, CURLcode code);
}

template<typename Result, typename... Arguments>
bool setopt(CurlHandle handle, CURLoption option, Result (*callback)(Arguments...))
{
    return detail::reportSetopt(option, curl_easy_setopt(handle.get(), option, callback));
}

} // namespace http::curl
