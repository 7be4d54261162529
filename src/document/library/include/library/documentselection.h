#pragma once

// The entries the user has selected in the library views, with a stack of saved selections
// and five flags that describe what was selected when they were last worked out. It holds
// ids, not entries, and does not watch the library: the interface clears it after acting on
// the selection and asks it to work the flags out again after changing the entries. GUI
// thread only.

#include "entryfile/entry-id.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace pefm::libs::library {

class Library;

class DocumentSelection : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<entry::Id> ids READ ids NOTIFY selectionChanged)
    Q_PROPERTY(entry::Id stash READ stash NOTIFY selectionChanged)
    Q_PROPERTY(bool hasContent READ hasContent NOTIFY selectionChanged)
    Q_PROPERTY(bool hasStash READ hasStash NOTIFY selectionChanged)
    Q_PROPERTY(bool includesDownloading READ includesDownloading NOTIFY selectionChanged)
    Q_PROPERTY(bool includesExporting READ includesExporting NOTIFY selectionChanged)
    Q_PROPERTY(bool includesFolders READ includesFolders NOTIFY selectionChanged)
    Q_PROPERTY(bool includesOnlyPinned READ includesOnlyPinned NOTIFY selectionChanged)
    Q_PROPERTY(bool includesDocuments READ includesDocuments NOTIFY selectionChanged)
    Q_PROPERTY(qsizetype size READ size NOTIFY selectionChanged)

public:
    explicit DocumentSelection(Library *library);
    ~DocumentSelection() override;

    // In the set's own order, which callers must not rely on.
    QList<entry::Id> ids() const;
    bool hasContent() const { return !m_selected.isEmpty(); }
    bool hasStash() const { return !m_stash.isEmpty(); }
    qsizetype size() const { return m_selected.size(); }

    // One selected id; else one id of the last saved selection; else the empty id.
    Q_INVOKABLE entry::Id stash() const;
    Q_INVOKABLE bool isSelected(entry::Id id) const { return m_selected.contains(id); }
    Q_INVOKABLE bool includesDownloading() const { return m_includesDownloading; }
    Q_INVOKABLE bool includesExporting() const { return m_includesExporting; }
    Q_INVOKABLE bool includesFolders() const { return m_includesFolders; }
    Q_INVOKABLE bool includesOnlyPinned() const { return m_includesOnlyPinned; }
    Q_INVOKABLE bool includesDocuments() const { return m_includesDocuments; }

Q_SIGNALS:
    void selectionChanged();
    void requestShareSelected(QList<entry::Id> ids, QString email, QString format);

public Q_SLOTS:
    void add(entry::Id id);
    void add(QList<entry::Id> ids);
    void replace(QStringList ids);
    void remove(entry::Id id);
    void toggle(entry::Id id);
    // Leaves the stash and the flags as they are.
    void clear();
    void reset();
    void push();
    // Only into an empty selection, so that one made since the push is never lost.
    void pop();
    void updateSelection();
    void shareSelected(QString email, QString format);

private:
    QSet<entry::Id> m_selected;
    // The most recently saved selection first.
    QList<QSet<entry::Id>> m_stash;
    Library *m_library;
    bool m_includesDownloading = false;
    bool m_includesExporting = false;
    bool m_includesFolders = false;
    bool m_includesOnlyPinned = false;
    bool m_includesDocuments = false;
};

} // namespace pefm::libs::library
