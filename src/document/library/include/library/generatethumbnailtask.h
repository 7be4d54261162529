#pragma once

// One missing page thumbnail, drawn and written by the document's worker. The task holds a
// level of the document's entry lock from the moment it is given the document until it is
// destroyed, and finishes when the worker reports the job that wrote the file (or, for a
// page the worker cannot map, an empty job queued behind everything else). GUI thread.

#include "entry/documenttask.h"

namespace pefm::libs::library {

class GenerateThumbnailTask : public DocumentTask
{
    Q_OBJECT

public:
    void setPage(int page) { m_page = page; }
    int page() const { return m_page; }

    void execute() override;

private:
    int m_page = -1;
};

} // namespace pefm::libs::library
