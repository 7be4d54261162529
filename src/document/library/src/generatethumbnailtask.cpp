/*
 * Asks the worker to store one page's thumbnail, unless initWorker fails.
 */
#include "library/generatethumbnailtask.h"

namespace pefm::libs::library {

void GenerateThumbnailTask::execute()
{
    if (!initWorker())
        return;
    finishLater([this] { return worker()->requestStoreThumbnail(m_page); });
}

} // namespace pefm::libs::library
