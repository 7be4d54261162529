/*
 * Shows a folder's children to QML as ids, a flag and a count; all three share the childrenChanged
 * signal, so their bindings refresh together.
 */
#pragma once

// QML's view of a folder: the entry wrapper with the folder's children.

#include "entry/collection.h"
#include "entry/qmlentrywrapper.h"

#include <QList>

#include <memory>

class QmlCollectionWrapper : public QmlEntryWrapper
{
    Q_OBJECT
    Q_PROPERTY(QList<entry::Id> childIds READ childIds NOTIFY childrenChanged)
    Q_PROPERTY(bool hasChildren READ hasChildren NOTIFY childrenChanged)
    Q_PROPERTY(int size READ size NOTIFY childrenChanged)

public:
    explicit QmlCollectionWrapper(std::shared_ptr<Collection> collection);
    ~QmlCollectionWrapper() override;

    QList<entry::Id> childIds() const;
    bool hasChildren() const;
    int size() const;

Q_SIGNALS:
    void childrenChanged();

private:
    // Shared ownership keeps the folder alive for as long as the wrapper exists.
    std::shared_ptr<Collection> m_collection;
};
