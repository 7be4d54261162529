#pragma once

// PDF documents opened through the engine. One object is used (loaded, worked on, destroyed)
// by one thread at a time: the wrapper's cache slot or the exporter that owns it sees to
// that. It is opened in the loading thread's engine context and worked on by that thread;
// it keeps the context alive and is closed in it, also when another thread destroys it.
// Different objects may be used on different threads at once, each thread through its own
// context.

#include "pdfbase/pdfium-handles.h"

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <memory>

class File;

namespace pdfengine {
class Context;
}

class PdfiumDocument
{
public:
    enum class LoadError {
        None,
        // A wrong or missing password.
        Password,
        // Its page tree is deeper, or lists more pages, than a document may.
        TooComplex,
        Unknown,
    };

    PdfiumDocument() = default;
    PdfiumDocument(const PdfiumDocument &) = delete;
    PdfiumDocument &operator=(const PdfiumDocument &) = delete;
    // Closes the document.
    virtual ~PdfiumDocument();

    // password: UTF-8, may be null.
    virtual bool load(const char *password) = 0;
    // Why the last load failed.
    LoadError lastError() const { return m_lastError; }
    // Whether the loaded document opened only with a password.
    bool neededPassword() const { return m_neededPassword; }

    // Owned; null until loaded.
    PdfInternal::DocumentHandle document = nullptr;
    // The engine context the document was opened in; null until loaded. What is taken from
    // the document (its pages) is dropped in it.
    pdfengine::Context *context() const { return m_context.get(); }

protected:
    // Closes the document, if one is open.
    void close();

    std::shared_ptr<pdfengine::Context> m_context;

    LoadError m_lastError = LoadError::None;
    bool m_neededPassword = false;
};

// A PDF read from a file on demand, block by block, through the file-system service. The
// engine keeps a pointer to this object while the document is open, so it never moves.
class PdfiumFileDocument final : public PdfiumDocument
{
public:
    // Null when the file cannot be opened for reading. Not loaded yet.
    static std::unique_ptr<PdfiumFileDocument> open(const QString &path);
    ~PdfiumFileDocument() override;

    bool load(const char *password) override;

    qint64 fileSize() const { return m_size; }
    // Exactly size bytes at position, or false. Never throws.
    bool readBlock(qint64 position, unsigned char *buffer, std::size_t size) noexcept;

private:
    PdfiumFileDocument(std::unique_ptr<File> file, qint64 size);

    std::unique_ptr<File> m_file;
    qint64 m_size = 0;
};

// An empty document made in memory.
class PdfiumNewDocument final : public PdfiumDocument
{
public:
    // Null when the engine cannot make one.
    static std::unique_ptr<PdfiumNewDocument> create();

    // There is nothing to load.
    bool load(const char *password) override;

private:
    PdfiumNewDocument() = default;
};
