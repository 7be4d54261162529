#pragma once

// The rows of a document's table of contents in the document view: one per chapter, with its
// name, the page it starts on and its depth. The chapters come from the document's table of
// contents signal, which answers a load asked of the library controller; each answer replaces
// the rows. GUI thread only.

#include "entry/documentchapter.h"
#include "entry/qmldocumentwrapper.h"

#include <QAbstractListModel>
#include <QPointer>

class TableOfContentsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QmlDocumentWrapper *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(QList<DocumentChapter> chapters READ chapters NOTIFY chaptersChanged)
    Q_PROPERTY(int count READ count NOTIFY chaptersChanged)

public:
    enum Role { NameRole = Qt::UserRole, PageRole, LevelRole };

    explicit TableOfContentsModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QmlDocumentWrapper *document() const;
    // Another document empties the rows until its own table of contents arrives.
    void setDocument(QmlDocumentWrapper *document);
    const QList<DocumentChapter> &chapters() const { return m_chapters; }
    int count() const { return int(m_chapters.size()); }

Q_SIGNALS:
    void documentChanged();
    void chaptersChanged();

private:
    void setChapters(const QList<DocumentChapter> &chapters);

    QPointer<QmlDocumentWrapper> m_document;
    QMetaObject::Connection m_updates;
    QList<DocumentChapter> m_chapters;
};
