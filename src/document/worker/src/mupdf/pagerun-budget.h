#pragma once

// The bound on one run of a page's content (drawing it, reading its text, listing its
// objects). A page can hold little and still ask for an endless run: a form that draws
// another form ten times, twelve levels deep, is a few kilobytes. The engine's interpreter
// counts the operators it runs in the run's cookie and stops at its next operator once the
// cookie says to; a watcher thread tells it so when the run has taken its time or its
// operators, or when the caller's interrupt flag is set, so that a quit or an import's
// deadline ends the run within a few milliseconds wherever the interpreter is. The
// interpreter looks at the cookie only between operators, and a content stream can hold
// gigabytes of blanks or comments between two of them: the content streams opened while a
// run goes on on the thread are read through a filter that ends the run as well once the
// cookie says so.

#include "mupdf/pagerun-scope.h"
#include "mupdf/picture-guard.h"

#include <mupdf/fitz.h>

#include <atomic>
#include <chrono>
#include <cstdint>

namespace pdfengine {

struct PageRunLimits
{
    std::chrono::milliseconds time {std::chrono::seconds(10)};
    // Operators run and drawing calls made together. Real pages with tens of thousands of
    // paths come to a few hundred thousand.
    std::int64_t operators = 30'000'000;
};

// The limits every run gets; tests lower them.
PageRunLimits pageRunLimits();
void setPageRunLimits(const PageRunLimits &limits);
// Runs going on now, in every thread.
int activePageRuns();

// One run: the cookie to hand the engine while the object lives. Not movable: the watcher
// holds its address.
class PageRun
{
public:
    explicit PageRun(const std::atomic<bool> *interrupt = nullptr);
    ~PageRun();
    PageRun(const PageRun &) = delete;
    PageRun &operator=(const PageRun &) = delete;

    fz_cookie *cookie() { return &m_cookie; }
    // Drawing calls, counted by the run's device towards its operators.
    std::atomic<std::int64_t> *calls() { return &m_calls; }
    // The run was stopped for taking too long or too many operators (not for an interrupt).
    bool exceeded() const { return m_exceeded.load(); }
    // Inside the run's guarded call, before the page's content runs: the pictures that
    // claim more than may be decoded are kept from the interpreter until the run ends.
    void holdBackPictures(fz_context *ctx, pdf_page *page);

    // The run going on on the calling thread, if any.
    static PageRun *current();

private:
    friend class PageRunWatcher;

    fz_cookie m_cookie {};
    PageRun *m_previous;
    HeldPictures m_heldPictures;
    const std::atomic<bool> *m_interrupt;
    std::chrono::steady_clock::time_point m_deadline;
    std::int64_t m_operators;
    std::atomic<std::int64_t> m_calls {0};
    std::atomic<bool> m_exceeded {false};
};

} // namespace pdfengine

namespace PdfInternal {

// A device that passes every call on to target while counting it for the run and stops
// passing them once the run is stopped. Dropping it leaves target alone.
fz_device *newBoundedDevice(fz_context *ctx, fz_device *target, pdfengine::PageRun &run);

} // namespace PdfInternal
