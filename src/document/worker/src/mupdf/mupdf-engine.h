#pragma once

// The engine's own headers and the one way the wrapper's sources call into it. Nothing
// outside src/mupdf and src/pdfiumwrapper includes this file.
//
// MuPDF reports errors by longjmp back to the innermost fz_try. A longjmp skips the frames
// between without unwinding them, so guarded() keeps the rule that makes that safe: the body
// it runs holds no object with a destructor, throws nothing, and calls back into no C++ code
// that does; it only calls the engine and writes plain values into its caller's variables.
// The caller turns those values into Qt values after guarded() has returned.

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <QTransform>

#include <cstddef>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace pdfengine {

// One engine context with everything it caches (its store of decoded objects, its glyph
// cache, its fonts). Nothing in it is shared with another context, so it needs none of the
// engine's locks, and threads working in different ones never meet in the engine: four
// workers sharing one store and glyph cache took its allocation lock some 14,000 times a
// text page each and were held to well under four cores by it. The price is that an object
// made in one context (a document, a page, a font, a glyph) is used and dropped only in
// that one, and that each context draws its glyphs itself. A context is used by one thread
// at a time: use() excludes the others, and a thread may enter the context it holds again.
class Context
{
public:
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;
    ~Context();

    // Null when the engine cannot make one.
    static std::shared_ptr<Context> make();

    fz_context *engine() const { return m_engine; }
    std::recursive_mutex &use() { return m_use; }

private:
    explicit Context(fz_context *engine) : m_engine(engine) { }

    fz_context *const m_engine;
    std::recursive_mutex m_use;
};

// The calling thread's own context, made on its first call and kept while the thread runs
// and while a document opened in it lives. A document or page handle is still used by one
// thread at a time, the one that opened it: the wrapper's cache and each exporter see to
// that for the handles they own.
const std::shared_ptr<Context> &threadContext();
inline fz_context *context()
{
    return threadContext()->engine();
}

// True when body ran to its end; false when the engine raised an error inside it. The
// context is held for the whole call; lock and unlock stay outside the fz_try, which keeps
// no C++ object alive across a longjmp.
template<typename Body>
bool guarded(Context &owner, Body &&body)
{
    static_assert(std::is_invocable_v<Body, fz_context *>);
    fz_context *ctx = owner.engine();
    owner.use().lock();
    bool ok = true;
    fz_try(ctx)
    {
        body(ctx);
    }
    fz_catch(ctx)
    {
        ok = false;
    }
    owner.use().unlock();
    return ok;
}

// In the calling thread's context.
template<typename Body>
bool guarded(Body &&body)
{
    return guarded(*threadContext(), std::forward<Body>(body));
}

// What the engine may take of the process's memory: one allocation, and all of them
// together. A hostile file that asks for more gets an engine error instead.
inline constexpr std::size_t MaxSingleAllocation = std::size_t(512) << 20;
inline constexpr std::size_t MaxTotalAllocation = std::size_t(1) << 30;
// What one context's store may keep of that. The stores are caches, and a context that runs
// short frees only from its own: several together stay well within the whole.
inline constexpr std::size_t MaxStoreSize = MaxTotalAllocation / 8;

// The engine's form of an affine transform (points as rows, like QTransform's).
inline fz_matrix toMatrix(const QTransform &t)
{
    return fz_make_matrix(float(t.m11()), float(t.m12()), float(t.m21()), float(t.m22()),
                          float(t.dx()), float(t.dy()));
}

// Bytes the engine holds now.
std::size_t allocatedBytes();

} // namespace pdfengine
