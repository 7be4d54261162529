/*
 * Sets options on libcurl easy handles through overloads chosen by the argument's C++ type, and
 * turns options and result codes into text for the log. Each setter makes one curl_easy_setopt
 * call and passes the result to reportSetopt, which logs a refusal and gives the caller a bool.
 * The name tables are constants built from the macro lists; codeText searches them and adds
 * libcurl's own description. validate stands apart from the setters: it compares an option with
 * libcurl's option table and asserts on a mismatch, and no setter here calls it. Nothing is kept
 * between calls.
 */
#include "curl-options.h"

#include "http-log.h"

#include "pestd/assert.h"

#include <fmt/format.h>

namespace http::curl {

namespace {

using http::detail::lcHttpCurl;

// Generated from libcurl's headers of the version this program is built with; each name is
// keyed by its own enumerator, so a gap or a reordering cannot shift the names.
#define QZ_CURL_EASY_CODES(X)                                                                      \
    X(CURLE_OK)                                                                                    \
    X(CURLE_UNSUPPORTED_PROTOCOL)                                                                  \
    X(CURLE_FAILED_INIT)                                                                           \
    X(CURLE_URL_MALFORMAT)                                                                         \
    X(CURLE_NOT_BUILT_IN)                                                                          \
    X(CURLE_COULDNT_RESOLVE_PROXY)                                                                 \
    X(CURLE_COULDNT_RESOLVE_HOST)                                                                  \
    X(CURLE_COULDNT_CONNECT)                                                                       \
    X(CURLE_WEIRD_SERVER_REPLY)                                                                    \
    X(CURLE_REMOTE_ACCESS_DENIED)                                                                  \
    X(CURLE_FTP_ACCEPT_FAILED)                                                                     \
    X(CURLE_FTP_WEIRD_PASS_REPLY)                                                                  \
    X(CURLE_FTP_ACCEPT_TIMEOUT)                                                                    \
    X(CURLE_FTP_WEIRD_PASV_REPLY)                                                                  \
    X(CURLE_FTP_WEIRD_227_FORMAT)                                                                  \
    X(CURLE_FTP_CANT_GET_HOST)                                                                     \
    X(CURLE_HTTP2)                                                                                 \
    X(CURLE_FTP_COULDNT_SET_TYPE)                                                                  \
    X(CURLE_PARTIAL_FILE)                                                                          \
    X(CURLE_FTP_COULDNT_RETR_FILE)                                                                 \
    X(CURLE_OBSOLETE20)                                                                            \
    X(CURLE_QUOTE_ERROR)                                                                           \
    X(CURLE_HTTP_RETURNED_ERROR)                                                                   \
    X(CURLE_WRITE_ERROR)                                                                           \
    X(CURLE_OBSOLETE24)                                                                            \
    X(CURLE_UPLOAD_FAILED)                                                                         \
    X(CURLE_READ_ERROR)                                                                            \
    X(CURLE_OUT_OF_MEMORY)                                                                         \
    X(CURLE_OPERATION_TIMEDOUT)                                                                    \
    X(CURLE_OBSOLETE29)                                                                            \
    X(CURLE_FTP_PORT_FAILED)                                                                       \
    X(CURLE_FTP_COULDNT_USE_REST)                                                                  \
    X(CURLE_OBSOLETE32)                                                                            \
    X(CURLE_RANGE_ERROR)                                                                           \
    X(CURLE_HTTP_POST_ERROR)                                                                       \
    X(CURLE_SSL_CONNECT_ERROR)                                                                     \
    X(CURLE_BAD_DOWNLOAD_RESUME)                                                                   \
    X(CURLE_FILE_COULDNT_READ_FILE)                                                                \
    X(CURLE_LDAP_CANNOT_BIND)                                                                      \
    X(CURLE_LDAP_SEARCH_FAILED)                                                                    \
    X(CURLE_OBSOLETE40)                                                                            \
    X(CURLE_FUNCTION_NOT_FOUND)                                                                    \
    X(CURLE_ABORTED_BY_CALLBACK)                                                                   \
    X(CURLE_BAD_FUNCTION_ARGUMENT)                                                                 \
    X(CURLE_OBSOLETE44)                                                                            \
    X(CURLE_INTERFACE_FAILED)                                                                      \
    X(CURLE_OBSOLETE46)                                                                            \
    X(CURLE_TOO_MANY_REDIRECTS)                                                                    \
    X(CURLE_UNKNOWN_OPTION)                                                                        \
    X(CURLE_SETOPT_OPTION_SYNTAX)                                                                  \
    X(CURLE_OBSOLETE50)                                                                            \
    X(CURLE_OBSOLETE51)                                                                            \
    X(CURLE_GOT_NOTHING)                                                                           \
    X(CURLE_SSL_ENGINE_NOTFOUND)                                                                   \
    X(CURLE_SSL_ENGINE_SETFAILED)                                                                  \
    X(CURLE_SEND_ERROR)                                                                            \
    X(CURLE_RECV_ERROR)                                                                            \
    X(CURLE_OBSOLETE57)                                                                            \
    X(CURLE_SSL_CERTPROBLEM)                                                                       \
    X(CURLE_SSL_CIPHER)                                                                            \
    X(CURLE_PEER_FAILED_VERIFICATION)                                                              \
    X(CURLE_BAD_CONTENT_ENCODING)                                                                  \
    X(CURLE_OBSOLETE62)                                                                            \
    X(CURLE_FILESIZE_EXCEEDED)                                                                     \
    X(CURLE_USE_SSL_FAILED)                                                                        \
    X(CURLE_SEND_FAIL_REWIND)                                                                      \
    X(CURLE_SSL_ENGINE_INITFAILED)                                                                 \
    X(CURLE_LOGIN_DENIED)                                                                          \
    X(CURLE_TFTP_NOTFOUND)                                                                         \
    X(CURLE_TFTP_PERM)                                                                             \
    X(CURLE_REMOTE_DISK_FULL)                                                                      \
    X(CURLE_TFTP_ILLEGAL)                                                                          \
    X(CURLE_TFTP_UNKNOWNID)                                                                        \
    X(CURLE_REMOTE_FILE_EXISTS)                                                                    \
    X(CURLE_TFTP_NOSUCHUSER)                                                                       \
    X(CURLE_OBSOLETE75)                                                                            \
    X(CURLE_OBSOLETE76)                                                                            \
    X(CURLE_SSL_CACERT_BADFILE)                                                                    \
    X(CURLE_REMOTE_FILE_NOT_FOUND)                                                                 \
    X(CURLE_SSH)                                                                                   \
    X(CURLE_SSL_SHUTDOWN_FAILED)                                                                   \
    X(CURLE_AGAIN)                                                                                 \
    X(CURLE_SSL_CRL_BADFILE)                                                                       \
    X(CURLE_SSL_ISSUER_ERROR)                                                                      \
    X(CURLE_FTP_PRET_FAILED)                                                                       \
    X(CURLE_RTSP_CSEQ_ERROR)                                                                       \
    X(CURLE_RTSP_SESSION_ERROR)                                                                    \
    X(CURLE_FTP_BAD_FILE_LIST)                                                                     \
    X(CURLE_CHUNK_FAILED)                                                                          \
    X(CURLE_NO_CONNECTION_AVAILABLE)                                                               \
    X(CURLE_SSL_PINNEDPUBKEYNOTMATCH)                                                              \
    X(CURLE_SSL_INVALIDCERTSTATUS)                                                                 \
    X(CURLE_HTTP2_STREAM)                                                                          \
    X(CURLE_RECURSIVE_API_CALL)                                                                    \
    X(CURLE_AUTH_ERROR)                                                                            \
    X(CURLE_HTTP3)                                                                                 \
    X(CURLE_QUIC_CONNECT_ERROR)                                                                    \
    X(CURLE_PROXY)                                                                                 \
    X(CURLE_SSL_CLIENTCERT)                                                                        \
    X(CURLE_UNRECOVERABLE_POLL)                                                                    \
    X(CURL_LAST)
// These codes start below zero: CURLM_CALL_MULTI_PERFORM is -1 and CURLM_OK is 0, so the number
// could not serve directly as an array index.
#define QZ_CURL_MULTI_CODES(X)                                                                     \
    X(CURLM_CALL_MULTI_PERFORM)                                                                    \
    X(CURLM_OK)                                                                                    \
    X(CURLM_BAD_HANDLE)                                                                            \
    X(CURLM_BAD_EASY_HANDLE)                                                                       \
    X(CURLM_OUT_OF_MEMORY)                                                                         \
    X(CURLM_INTERNAL_ERROR)                                                                        \
    X(CURLM_BAD_SOCKET)                                                                            \
    X(CURLM_UNKNOWN_OPTION)                                                                        \
    X(CURLM_ADDED_ALREADY)                                                                         \
    X(CURLM_RECURSIVE_API_CALL)                                                                    \
    X(CURLM_WAKEUP_FAILURE)                                                                        \
    X(CURLM_BAD_FUNCTION_ARGUMENT)                                                                 \
    X(CURLM_ABORTED_BY_CALLBACK)                                                                   \
    X(CURLM_UNRECOVERABLE_POLL)                                                                    \
    X(CURLM_LAST)
// CURLSHE_LAST, like CURLM_LAST and CURL_LAST in the other lists, is the end marker of its enum
// and not a result that a call reports. A name that the included curl headers do not declare stops
// the build, so the three lists have to be kept in step with those headers.
#define QZ_CURL_SHARE_CODES(X)                                                                     \
    X(CURLSHE_OK)                                                                                  \
    X(CURLSHE_BAD_OPTION)                                                                          \
    X(CURLSHE_IN_USE)                                                                              \
    X(CURLSHE_INVALID)                                                                             \
    X(CURLSHE_NOMEM)                                                                               \
    X(CURLSHE_NOT_BUILT_IN)                                                                        \
    X(CURLSHE_LAST)

// One row of a name table. With the enum as template parameter, each family of codes has its own
// table type, and nameOf does not compile when the code and the table belong to different
// families.
template<typename Code>
struct CodeName
{
    Code code;
    // Views a string literal, so it stays valid for the whole run and can be returned without a
    // copy.
    std::string_view name;
};

// Makes a row from an enumerator's value and its spelling: CURLE_OK becomes {CURLE_OK,
// "CURLE_OK"}. The trailing comma separates the rows, and the one after the last row is allowed in
// an initialiser list.
#define QZ_CURL_CODE_NAME(name) {name, #name},
// The tables are built at compile time and never change, so a lookup needs neither setup nor a
// lock.
constexpr CodeName<CURLcode> kEasyCodeNames[] = {QZ_CURL_EASY_CODES(QZ_CURL_CODE_NAME)};
constexpr CodeName<CURLMcode> kMultiCodeNames[] = {QZ_CURL_MULTI_CODES(QZ_CURL_CODE_NAME)};
constexpr CodeName<CURLSHcode> kShareCodeNames[] = {QZ_CURL_SHARE_CODES(QZ_CURL_CODE_NAME)};
#undef QZ_CURL_CODE_NAME

// A linear search by value. The array is taken by reference so that its length is deduced, and no
// count has to be kept beside the table.
template<typename Code, std::size_t N>
std::string_view nameOf(const CodeName<Code> (&names)[N], Code code)
{
    for (const auto &entry : names) {
        if (entry.code == code)
            return entry.name;
    }
    // Reached for a code the table lacks, for example one from a libcurl library newer than the
    // headers. codeText then starts with the number: a code 200 prints as "(200):" followed by
    // libcurl's text.
    return {};
}

} // namespace

namespace detail {

// The shared last step of the setopt overloads, the callback template in the header included. It
// neither throws nor stops the program, so whoever sets the option decides whether a refusal
// matters and has to look at the returned bool.
bool reportSetopt(CURLoption option, CURLcode code)
{
    if (code == CURLE_OK)
        return true;
    // Holds the option and the reason but not the refused value. A CURLOPT_URL refused for lack of
    // memory starts with "Error with curl_easy_setopt(URL): CURLE_OUT_OF_MEMORY(27):".
    LOG_CRITICAL(lcHttpCurl, "Error with curl_easy_setopt({}): {}", optionName(option),
                 codeText(code));
    return false;
}

} // namespace detail

// curl_easy_setopt is variadic: libcurl reads an argument of the width the option calls for, and
// the language converts nothing to fit. The fixed parameter type widens an int or a bool to long
// before the call. A literal zero has to be written 0L, because a plain 0 converts equally well to
// the pointer overloads and the call would be ambiguous.
bool setopt(CurlHandle handle, CURLoption option, long value)
{
    return detail::reportSetopt(option, curl_easy_setopt(handle.get(), option, value));
}

// For options that read a curl_off_t, such as CURLOPT_INFILESIZE_LARGE. The wrapper keeps this
// overload distinct where curl_off_t and long are the same type.
bool setopt(CurlHandle handle, CURLoption option, OffT value)
{
    // The number has to be unwrapped here, since a variadic call would pass on the struct itself.
    return detail::reportSetopt(option, curl_easy_setopt(handle.get(), option, value.value));
}

// Pointers to objects without an overload of their own convert to void * and land here, so the
// compiler does not notice an object of the wrong type. libcurl stores the address and takes no
// ownership: the object has to stay valid for as long as the handle may use it.
bool setopt(CurlHandle handle, CURLoption option, void *object)
{
    return detail::reportSetopt(option, curl_easy_setopt(handle.get(), option, object));
}

// libcurl receives the same kind of argument as from the void * overload; the wrapper keeps the
// two uses apart in C++ only. The callback gets the address back as void * and has to cast it to
// the type it had when it was stored.
bool setopt(CurlHandle handle, CURLoption option, CallbackData data)
{
    return detail::reportSetopt(option, curl_easy_setopt(handle.get(), option, data.pointer));
}

// The text has to end in a null character, so the data of a std::string_view does not qualify by
// itself. libcurl copies the text of its string options, and the caller's buffer may go after the
// call. CURLOPT_POSTFIELDS is the well-known exception: it keeps the pointer, so that buffer has
// to outlive the transfer.
bool setopt(CurlHandle handle, CURLoption option, const char *text)
{
    return detail::reportSetopt(option, curl_easy_setopt(handle.get(), option, text));
}

// libcurl does not copy the list. The caller keeps it until the transfer is over and then frees it
// with curl_slist_free_all. Without this overload a list would still compile, through the void *
// one.
bool setopt(CurlHandle handle, CURLoption option, curl_slist *list)
{
    return detail::reportSetopt(option, curl_easy_setopt(handle.get(), option, list));
}

// The curl_blob struct itself is needed only during the call. Its flags decide about the bytes it
// points to: with CURL_BLOB_COPY libcurl makes its own copy, with CURL_BLOB_NOCOPY they have to
// stay in place while the handle uses them.
bool setopt(CurlHandle handle, CURLoption option, curl_blob *blob)
{
    return detail::reportSetopt(option, curl_easy_setopt(handle.get(), option, blob));
}

std::string optionName(CURLoption option)
{
    // The entry lies in libcurl's static option table, so it is not freed. The lookup gives null
    // for an unknown number, which the fallback text covers so that logging works for any option.
    const curl_easyoption *entry = curl_easy_option_by_id(option);
    return entry && entry->name ? std::string(entry->name) : std::string("UNKNOWN OPTION");
}

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// libcurl's headers gain a type.
std::string_view typeName(curl_easytype type)
{
    switch (type) {
    case CURLOT_LONG:
        return "CURLOT_LONG";
    case CURLOT_VALUES:
        return "CURLOT_VALUES";
    case CURLOT_OFF_T:
        return "CURLOT_OFF_T";
    case CURLOT_OBJECT:
        return "CURLOT_OBJECT";
    case CURLOT_STRING:
        return "CURLOT_STRING";
    case CURLOT_SLIST:
        return "CURLOT_SLIST";
    case CURLOT_CBPTR:
        return "CURLOT_CBPTR";
    case CURLOT_BLOB:
        return "CURLOT_BLOB";
    case CURLOT_FUNCTION:
        return "CURLOT_FUNCTION";
    }
    // Reached only for a value outside the listed types; the message in validate then shows empty
    // brackets for it.
    return "";
}

// Returns libcurl's own entry, so the caller can read the option's name and type without a second
// lookup. The entry belongs to libcurl.
const curl_easyoption *validate(CURLoption option, curl_easytype type)
{
    const curl_easyoption *entry = curl_easy_option_by_id(option);
    // Has to come first, since the checks below read through the pointer.
    PESTD_ASSERT(entry != nullptr, "Unknown CURLoption [{}]", static_cast<int>(option));
    // The allowance goes one way. CURLOPT_HTTP_VERSION, declared CURLOT_VALUES, passes when
    // CURLOT_LONG is asked for, because its values are longs too; a CURLOT_LONG option does not
    // pass when CURLOT_VALUES is asked for.
    const bool matches
        = entry->type == type || (type == CURLOT_LONG && entry->type == CURLOT_VALUES);
    // "actual" is the type libcurl declares and "expected" the one the caller asked for.
    // CURLOPT_URL checked as CURLOT_LONG reports option [URL], actual [CURLOT_STRING], expected
    // [CURLOT_LONG].
    PESTD_ASSERT(matches, "Invalid type for curl option [{}], actual [{}], expected [{}]",
                 entry->name, typeName(entry->type), typeName(type));
    return entry;
}

// A failed host lookup, for example, starts with "CURLE_COULDNT_RESOLVE_HOST(6):". The cast makes
// fmt print the plain number.
std::string codeText(CURLcode code)
{
    return fmt::format("{}({}):{}", nameOf(kEasyCodeNames, code), static_cast<int>(code),
                       curl_easy_strerror(code));
}

// The families reuse the same small numbers: 1 is CURLE_UNSUPPORTED_PROTOCOL, CURLM_BAD_HANDLE or
// CURLSHE_BAD_OPTION. The argument's enum type selects the matching table and description, so a
// code must not be turned into an int on its way here; an int would not compile.
std::string codeText(CURLMcode code)
{
    return fmt::format("{}({}):{}", nameOf(kMultiCodeNames, code), static_cast<int>(code),
                       curl_multi_strerror(code));
}

// Same form for share handles: a share that is still attached to an easy handle reports
// "CURLSHE_IN_USE(2):" and libcurl's text.
std::string codeText(CURLSHcode code)
{
    return fmt::format("{}({}):{}", nameOf(kShareCodeNames, code), static_cast<int>(code),
                       curl_share_strerror(code));
}

} // namespace http::curl
