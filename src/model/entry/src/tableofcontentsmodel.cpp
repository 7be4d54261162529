/*
 * Serves the chapters of one document as a flat list model, with name, page and level as roles. A
 * new document empties the list, and its tableOfContentsUpdated signal fills it through
 * setChapters.
 */
#include "entry/tableofcontentsmodel.h"

#include "entry/qmldocumentwrapper.h"

TableOfContentsModel::TableOfContentsModel(QObject *parent) : QAbstractListModel(parent) { }

int TableOfContentsModel::rowCount(const QModelIndex &parent) const
{
    // A list has no nested rows; the nesting of chapters is carried by the level role.
    return parent.isValid() ? 0 : count();
}

QVariant TableOfContentsModel::data(const QModelIndex &index, int role) const
{
    // An invalid index has row -1 and is refused here too.
    if (index.row() < 0 || index.row() >= count())
        return {};
    const DocumentChapter &chapter = m_chapters.at(index.row());
    switch (role) {
    case NameRole:
        return chapter.name;
    case PageRole:
        return chapter.page;
    case LevelRole:
        return chapter.level;
    default:
        return {};
    }
}

QHash<int, QByteArray> TableOfContentsModel::roleNames() const
{
    return {{NameRole, QByteArrayLiteral("name")},
            {PageRole, QByteArrayLiteral("page")},
            {LevelRole, QByteArrayLiteral("level")}};
}

QmlDocumentWrapper *TableOfContentsModel::document() const
{
    return m_document.data();
}

void TableOfContentsModel::setDocument(QmlDocumentWrapper *document)
{
    if (document == m_document)
        return;
    // Without this a late update from the previous document would replace the new one's chapters.
    disconnect(m_updates);
    m_document = document;
    if (document)
        m_updates = connect(document, &QmlDocumentWrapper::tableOfContentsUpdated, this,
                            &TableOfContentsModel::setChapters);
    setChapters({});
    Q_EMIT documentChanged();
}

void TableOfContentsModel::setChapters(const QList<DocumentChapter> &chapters)
{
    beginResetModel();
    m_chapters = chapters;
    endResetModel();
    Q_EMIT chaptersChanged();
}
