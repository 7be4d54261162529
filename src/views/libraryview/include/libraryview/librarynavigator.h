#pragma once

// The library view of one folder: its children (or its whole subtree with ignoreParent),
// filtered and sorted, with the breadcrumb path from the top folder down to it, navigation
// up and to an entry, and a moving mode in which the view serves the choice of a
// destination folder. GUI thread only.

#include "libraryview/libraryview.h"

#include <QList>
#include <QStringList>

class LibraryNavigator : public LibraryView
{
    Q_OBJECT
    Q_PROPERTY(QList<entry::Id> pathIds READ pathIds NOTIFY pathChanged)
    Q_PROPERTY(QStringList pathNames READ pathNames NOTIFY pathChanged)
    Q_PROPERTY(bool isMoving READ isMoving WRITE setIsMoving NOTIFY isMovingChanged)

public:
    explicit LibraryNavigator(QObject *parent = nullptr);
    ~LibraryNavigator() override;

    bool isMoving() const { return m_moving; }

public Q_SLOTS:
    void navigateUp();
    void navigateTo(entry::Id id);
    QList<entry::Id> pathIds() const { return m_pathIds; }
    QStringList pathNames() const { return m_pathNames; }
    void setIsMoving(bool isMoving);

Q_SIGNALS:
    void pathChanged();
    void isMovingChanged();

protected:
    void updateEntries() override;

private Q_SLOTS:
    void updatePath();

private:
    QList<entry::Id> m_pathIds {entry::Id()};
    QStringList m_pathNames {QString()};
    bool m_moving = false;
};
