#pragma once

// What callers outside the engine's sources see of the bound on one run of a page's content
// (mupdf/pagerun-budget.h): whether a run ran past it, and the interrupt flag that runs
// without one of their own obey.

#include <atomic>

namespace pdfengine {

// Whether the last run of the calling thread was stopped by its limits.
bool lastPageRunExceeded();
// Whether the flag of the calling thread's interrupt scope is set: work outside a page's
// run (walking a page tree of 100,000 pages) asks it now and then.
bool pageRunInterrupted();

// While it lives, runs on the calling thread that were given no interrupt flag stop when
// this one is set: the text and object runs of a renderer whose worker is asked to stop.
// Starts with lastPageRunExceeded() false.
class PageRunInterruptScope
{
public:
    explicit PageRunInterruptScope(const std::atomic<bool> *interrupt);
    ~PageRunInterruptScope();
    PageRunInterruptScope(const PageRunInterruptScope &) = delete;
    PageRunInterruptScope &operator=(const PageRunInterruptScope &) = delete;

private:
    const std::atomic<bool> *m_previous;
};

} // namespace pdfengine
