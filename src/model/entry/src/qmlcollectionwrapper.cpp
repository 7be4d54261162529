#include "entry/qmlcollectionwrapper.h"

QmlCollectionWrapper::QmlCollectionWrapper(std::shared_ptr<Collection> collection)
    : QmlEntryWrapper(collection), m_collection(std::move(collection))
{
    connect(m_collection.get(), &Collection::childrenChanged, this,
            &QmlCollectionWrapper::childrenChanged);
}

QmlCollectionWrapper::~QmlCollectionWrapper() = default;

QList<entry::Id> QmlCollectionWrapper::childIds() const
{
    return m_collection ? m_collection->childIds() : QList<entry::Id>();
}

bool QmlCollectionWrapper::hasChildren() const
{
    return m_collection && m_collection->hasChildren();
}

int QmlCollectionWrapper::size() const
{
    return m_collection ? m_collection->count() : 0;
}
