#include "pdfiumwrapper/pdfiumdocument.h"

#include "mupdf/mupdf-engine.h"
#include "mupdf/pdfinternal.h"

#include "filesystem/file-system.h"
#include "filesystem/file.h"

#include <malloc.h>

#include <limits>

namespace {

// The engine's stream over a PdfiumFileDocument: it reads the file block by block as the
// parser asks, never the whole file at once.
struct FileStreamState
{
    PdfiumFileDocument *document;
    unsigned char buffer[16384];
};

int nextFileBlock(fz_context *ctx, fz_stream *stream, std::size_t)
{
    auto *state = static_cast<FileStreamState *>(stream->state);
    const qint64 remaining = state->document->fileSize() - stream->pos;
    if (remaining <= 0)
        return EOF;
    const std::size_t count = static_cast<std::size_t>(
        std::min<qint64>(remaining, static_cast<qint64>(sizeof(state->buffer))));
    if (!state->document->readBlock(stream->pos, state->buffer, count))
        fz_throw(ctx, FZ_ERROR_GENERIC, "read error");
    stream->rp = state->buffer;
    stream->wp = state->buffer + count;
    stream->pos += static_cast<int64_t>(count);
    return *stream->rp++;
}

void seekFileStream(fz_context *ctx, fz_stream *stream, int64_t offset, int whence)
{
    auto *state = static_cast<FileStreamState *>(stream->state);
    const int64_t size = state->document->fileSize();
    int64_t position = offset;
    if (whence == SEEK_CUR)
        position = stream->pos - (stream->wp - stream->rp) + offset;
    else if (whence == SEEK_END)
        position = size + offset;
    if (position < 0)
        position = 0;
    if (position > size)
        position = size;
    stream->pos = position;
    stream->rp = stream->wp = state->buffer;
}

void dropFileStream(fz_context *ctx, void *state)
{
    fz_free(ctx, state);
}

} // namespace

namespace {

void dropDocument(pdfengine::Context &context, PdfInternal::DocumentHandle document)
{
    if (!document)
        return;
    PdfInternal::dropPageTreeIndex(document, &context);
    pdfengine::guarded(context, [document](fz_context *ctx) { pdf_drop_document(ctx, document); });
}

} // namespace

PdfiumDocument::~PdfiumDocument()
{
    close();
}

void PdfiumDocument::close()
{
    const bool wasOpen = m_context && document;
    if (m_context)
        dropDocument(*m_context, document);
    document = nullptr;
    m_context.reset();
    // What a document held is freed in small blocks among others that live on, which the C
    // library keeps for later: a document of 100,000 pages left some 150 MB
    // with the program after it was closed. Handed back to the system here.
    if (wasOpen)
        malloc_trim(0);
}

PdfiumFileDocument::PdfiumFileDocument(std::unique_ptr<File> file, qint64 size)
    : m_file(std::move(file)), m_size(size)
{ }

PdfiumFileDocument::~PdfiumFileDocument()
{
    // The engine's stream reads through m_file until the document is closed.
    close();
}

std::unique_ptr<PdfiumFileDocument> PdfiumFileDocument::open(const QString &path)
{
    FileSystem &fileSystem = FileSystem::instance();
    std::unique_ptr<File> file = fileSystem.openFile(path);
    if (!file || !file->open(File::Read))
        return nullptr;
    const qint64 size = fileSystem.size(path);
    return std::unique_ptr<PdfiumFileDocument>(new PdfiumFileDocument(std::move(file), size));
}

bool PdfiumFileDocument::readBlock(qint64 position, unsigned char *buffer,
                                   std::size_t size) noexcept
{
    if (size == 0)
        return false;
    try {
        if (!m_file->seek(position))
            return false;
        return m_file->read(reinterpret_cast<char *>(buffer), static_cast<qint64>(size))
            == static_cast<qint64>(size);
    } catch (...) {
        return false;
    }
}

bool PdfiumFileDocument::load(const char *password)
{
    m_lastError = LoadError::Unknown;
    if (document)
        return false;
    std::shared_ptr<pdfengine::Context> context = pdfengine::threadContext();
    pdf_document *opened = nullptr;
    bool needsPassword = false;
    bool locked = false;
    PdfiumFileDocument *self = this;
    const bool ok = pdfengine::guarded(*context, [&](fz_context *ctx) {
        auto *state = fz_malloc_struct(ctx, FileStreamState);
        state->document = self;
        fz_stream *stream = fz_new_stream(ctx, state, nextFileBlock, dropFileStream);
        stream->seek = seekFileStream;
        // The document keeps its own reference to the stream.
        fz_try(ctx)
        {
            opened = pdf_open_document_with_stream(ctx, stream);
        }
        fz_always(ctx)
        {
            fz_drop_stream(ctx, stream);
        }
        fz_catch(ctx)
        {
            fz_rethrow(ctx);
        }
        // Asked once, before the password: the engine answers by trying the empty password,
        // which replaces the key that a password found before.
        needsPassword = pdf_needs_password(ctx, opened);
        if (needsPassword && !pdf_authenticate_password(ctx, opened, password ? password : ""))
            locked = true;
    });
    if (!ok || locked) {
        dropDocument(*context, opened);
        if (ok)
            m_lastError = LoadError::Password;
        return false;
    }
    // Refused before anything looks a page up: each look-up would pay for the depth again.
    // An interrupted check leaves the document unopened, to be checked whole next time.
    const PdfInternal::PageTreeShape shape = PdfInternal::checkPageTree(opened);
    if (shape != PdfInternal::PageTreeShape::Bounded) {
        dropDocument(*context, opened);
        m_lastError = shape == PdfInternal::PageTreeShape::Unchecked ? LoadError::Unknown
                                                                     : LoadError::TooComplex;
        return false;
    }
    // Read whole once rather than in part at every page looked up.
    PdfInternal::indexPageTree(opened);
    document = opened;
    m_context = std::move(context);
    m_neededPassword = needsPassword;
    m_lastError = LoadError::None;
    return true;
}

std::unique_ptr<PdfiumNewDocument> PdfiumNewDocument::create()
{
    std::shared_ptr<pdfengine::Context> context = pdfengine::threadContext();
    pdf_document *made = nullptr;
    if (!pdfengine::guarded(*context, [&made](fz_context *ctx) { made = pdf_create_document(ctx); })
        || !made)
        return nullptr;
    std::unique_ptr<PdfiumNewDocument> created(new PdfiumNewDocument());
    created->document = made;
    created->m_context = std::move(context);
    return created;
}

bool PdfiumNewDocument::load(const char *)
{
    return false;
}
