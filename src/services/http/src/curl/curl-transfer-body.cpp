// The request body of a transfer: bytes and files pulled through the read callback, a
// multipart form as a MIME structure whose file parts stream from their files.

#include "curl-transfer.h"

#include "http-log.h"

#include "filesystem/file-system.h"
#include "filesystem/file.h"
#include "pestd/assert.h"

namespace http::curl {

namespace {

using http::detail::lcHttpCurl;

// Feeds one file part of a form. setupFilePart registers it with the File as user pointer, a raw
// pointer that stays valid because MultipartBody holds the form's parts beside the MIME structure.
// A return of 0 tells libcurl that the part has ended.
size_t multipartOutboundCallback(char *buffer, size_t size, size_t count, void *userData)
{
    PESTD_ASSERT(buffer != nullptr, "Null buffer in curl MultipartOutboundCallback");
    PESTD_ASSERT(userData != nullptr, "Null file in curl MultipartOutboundCallback");
    auto *file = static_cast<File *>(userData);
    const qint64 read = file->read(buffer, static_cast<qint64>(size * count));
    // Cast to size_t, -1 would become a huge byte count, so an error is turned into the abort
    // code, which ends the whole transfer.
    if (read == -1) {
        LOG_CRITICAL(lcHttpCurl, "Error reading file [{}] for multipart send", file->fileName());
        return CURL_READFUNC_ABORT;
    }
    return static_cast<size_t>(read);
}

} // namespace

// Puts the body into m_body, which readBody pulls from and which setupMethodOptions and the
// progress callback inspect to tell the kinds of body apart. Only a form that cannot be built
// returns false; the constructor then gives up the transfer.
bool CurlTransfer::setupPayload(const Request &request)
{
    switch (request.payloadKind()) {
    case 1: {
        auto buffer = std::make_unique<QBuffer>();
        // The data has to be set before open(), because QBuffer ignores setData() while it is
        // open.
        buffer->setData(request.payloadBytes());
        buffer->open(QIODevice::ReadOnly);
        m_body = std::move(buffer);
        return true;
    }
    case 2: {
        const std::shared_ptr<File> &file = request.payloadFile();
        // The file may have been read before, so it is rewound first. A null file leaves m_body as
        // it is.
        if (file && !file->seek(0))
            LOG_CRITICAL(lcHttpCurl, "Failed to seek() to the start of the file");
        if (file)
            m_body = file;
        return true;
    }
    case 3: {
        const std::shared_ptr<MultiPart> &parts = request.payloadMultiPart();
        curl_mime *mime = buildMultiPart(*parts);
        if (!mime)
            return false;
        // The form is stored together with its MIME structure because the read callbacks of the
        // file parts point into it.
        m_body = MultipartBody {parts, std::unique_ptr<curl_mime, MimeDeleter>(mime)};
        return true;
    }
    default:
        return true;
    }
}

// Returns 0, the end of the body, when m_body holds neither a buffer nor a file. A form is not
// read here either: libcurl takes its bytes from the MIME parts.
size_t CurlTransfer::readBody(char *buffer, size_t capacity)
{
    qint64 read = 0;
    if (auto *memory = std::get_if<std::unique_ptr<QBuffer>>(&m_body))
        read = (*memory)->read(buffer, static_cast<qint64>(capacity));
    else if (auto *file = std::get_if<std::shared_ptr<File>>(&m_body))
        read = (*file)->read(buffer, static_cast<qint64>(capacity));
    if (read == -1) {
        LOG_CRITICAL(lcHttpCurl, "{}: Error reading request payload", label());
        return CURL_READFUNC_ABORT;
    }
    return static_cast<size_t>(read);
}

// Builds one MIME part per form part, in the form's order. The unique_ptr frees the half-built
// structure on every early return, and on success the caller becomes the owner.
curl_mime *CurlTransfer::buildMultiPart(const MultiPart &multiPart)
{
    std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(m_handle.get()));
    if (!mime)
        return nullptr;
    for (const MultiPart::Part &part : multiPart.parts) {
        curl_mimepart *mimePart = curl_mime_addpart(mime.get());
        if (!mimePart) {
            LOG_CRITICAL(lcHttpCurl, "{}: Error adding mime part [{}]", label(), part.name);
            return nullptr;
        }
        CURLcode code = curl_mime_name(mimePart, part.name.c_str());
        if (code != CURLE_OK) {
            LOG_CRITICAL(lcHttpCurl, "{}: Error setting mime part [{}] name: {}", label(),
                         part.name, codeText(code));
            return nullptr;
        }
        // Without a type of its own, the part gets the one libcurl chooses by default.
        if (part.contentType) {
            code = curl_mime_type(mimePart, part.contentType->c_str());
            if (code != CURLE_OK) {
                LOG_CRITICAL(lcHttpCurl, "{}: Error setting mime part [{}] type [{}]: {}", label(),
                             part.name, *part.contentType, codeText(code));
                return nullptr;
            }
        }
        if (const auto *bytes = std::get_if<std::string>(&part.body)) {
            // libcurl copies the bytes.
            code = curl_mime_data(mimePart, bytes->data(), bytes->size());
            if (code != CURLE_OK) {
                LOG_CRITICAL(lcHttpCurl, "{}: Error setting mime part [{}] data: {}", label(),
                             part.name, codeText(code));
                return nullptr;
            }
        } else if (!setupFilePart(mimePart, std::get<MultiPart::FileBody>(part.body), part.name)) {
            // setupFilePart has already logged the cause.
            return nullptr;
        }
    }
    return mime.release();
}

// Reads no content yet: it only registers the callback and describes the part. The file must
// therefore stay alive and keep its position until libcurl sends the part. The part itself remains
// the property of the MIME structure.
bool CurlTransfer::setupFilePart(curl_mimepart *mimePart, const MultiPart::FileBody &fileBody,
                                 const std::string &partName)
{
    if (!fileBody.file) {
        LOG_CRITICAL(lcHttpCurl, "{}: No file when building mime part [{}]", label(), partName);
        return false;
    }
    const std::shared_ptr<QFile> device = fileBody.file->device();
    // The size announced below is that of the whole file, so sending has to start at its first
    // byte.
    if (!device || !device->seek(0)) {
        LOG_CRITICAL(lcHttpCurl,
                     "{}: Failed to seek() to the start of the file [{}] when building mime part "
                     "[{}]",
                     label(), fileBody.file->fileName(), partName);
        return false;
    }
    // A data callback gives libcurl no file name, so the name for the receiver is set separately.
    CURLcode code = curl_mime_filename(mimePart, fileBody.fileName.c_str());
    if (code != CURLE_OK) {
        LOG_CRITICAL(lcHttpCurl, "{}: Error setting mime part [{}] filename [{}]: {}", label(),
                     partName, fileBody.fileName, codeText(code));
        return false;
    }
    // Serves twice: as the length libcurl expects from the callback and as the part's own content
    // length line. A file of 2048 bytes gives 2048 in both places.
    const qint64 size = FileSystem::instance().size(fileBody.file->fileName());
    // No seek function: a part is sent at most once per transfer.
    code = curl_mime_data_cb(mimePart, size, &multipartOutboundCallback, nullptr, nullptr,
                             fileBody.file.get());
    if (code != CURLE_OK) {
        LOG_CRITICAL(lcHttpCurl, "{}: Error setting mime part [{}] data callback: {}", label(),
                     partName, codeText(code));
        return false;
    }
    curl_slist *headers
        = appendHeaderLines(nullptr, {{Header::contentLength, std::to_string(size)}}, false);
    // libcurl takes the list over.
    code = curl_mime_headers(mimePart, headers, 1);
    if (code != CURLE_OK) {
        // Ownership passes only on success. After a failure the list still belongs to this
        // function, while freeing it after a success would free it twice.
        curl_slist_free_all(headers);
        LOG_CRITICAL(lcHttpCurl, "{}: Error setting mime part [{}] headers: {}", label(), partName,
                     codeText(code));
        return false;
    }
    return true;
}

} // namespace http::curl
