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
#include <type_traits>

namespace pdfengine {

// The calling thread's own engine context, cloned from the process's one; the engine guards
// what the clones share itself. A document or page handle is still used by one thread at a
// time: the wrapper's cache and each exporter see to that for the handles they own.
fz_context *context();

// True when body ran to its end; false when the engine raised an error inside it.
template<typename Body>
bool guarded(Body &&body)
{
    static_assert(std::is_invocable_v<Body, fz_context *>);
    fz_context *ctx = context();
    bool ok = true;
    fz_try(ctx)
    {
        body(ctx);
    }
    fz_catch(ctx)
    {
        ok = false;
    }
    return ok;
}

// What the engine may take of the process's memory: one allocation, and all of them
// together. A hostile file that asks for more gets an engine error instead.
inline constexpr std::size_t MaxSingleAllocation = std::size_t(512) << 20;
inline constexpr std::size_t MaxTotalAllocation = std::size_t(1) << 30;

// The engine's form of an affine transform (points as rows, like QTransform's).
inline fz_matrix toMatrix(const QTransform &t)
{
    return fz_make_matrix(float(t.m11()), float(t.m12()), float(t.m21()), float(t.m22()),
                          float(t.dx()), float(t.dy()));
}

// Bytes the engine holds now.
std::size_t allocatedBytes();

} // namespace pdfengine
