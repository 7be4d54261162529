// The texts the library shows under a document's name, and the template of a page.

#include "entry/document.h"

#include "document/document-parts.h"

#include <cmath>

QString Document::progressText() const
{
    if (m_fileType == FileType::Ebook) {
        if (pageCount() <= 1)
            return tr("%1% read").arg(0);
        const float share
            = static_cast<float>(lastOpenedPage()) / static_cast<float>(pageCount() - 1);
        const float percent = std::round(share * 100.0f);
        return tr("%1% read").arg(static_cast<double>(percent));
    }
    return tr("Page %1 of %2").arg(lastOpenedPage() + 1).arg(pageCount());
}

QString Document::subtext() const
{
    if (lockedByPassword())
        return tr("Password protected %1").arg(fileTypeToString(m_fileType).toUpper());
    if (isDownloading())
        return tr("Transferring");
    return progressText();
}

QString Document::templateForPage(int index) const
{
    return m_pages->templateForPage(index);
}
