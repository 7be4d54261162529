#pragma once

// The reader's place in a book across a new layout: saved as a chapter of the table of
// contents and a fraction of it, and turned back into a page of the new layout.

#include "entry/documentchapter.h"

#include <QList>
#include <QObject>

namespace pefm::libs::epub {

class ChapterPositionTracker : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("QML.Element", "auto")

public:
    explicit ChapterPositionTracker(QObject *parent = nullptr);

    Q_INVOKABLE void save(int page, int pageCount, const QList<DocumentChapter> &toc);
    // The page to show, or -1; a saved place serves one restore only.
    Q_INVOKABLE int restore(const QList<DocumentChapter> &toc, int pageCount);
    Q_INVOKABLE void reset();

    int chapterIndex() const { return m_chapterIndex; }
    qreal chapterProgress() const { return m_chapterProgress; }

private:
    int m_chapterIndex = -1;
    qreal m_chapterProgress = 0.0;
};

} // namespace pefm::libs::epub
