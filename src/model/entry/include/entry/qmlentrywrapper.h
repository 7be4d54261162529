/*
 * Passes an entry's state through to QML: the getter behind a property forwards one call to the
 * held entry, so there is no copy here that could go stale. A binding reads a property again only
 * when its NOTIFY signal fires, so these signals decide when QML sees a change. Properties marked
 * CONSTANT have no signal, and a binding takes them as fixed. Wrappers for folders and documents
 * derive from this one and add their own properties.
 */
#pragma once

// What QML holds of an entry: a small object that keeps the entry alive and shows its state
// as read-only properties. It stores nothing but the entry; every property is read from the
// entry when asked. The entry keeps only a guarded pointer back, so QML and the library
// decide how long a wrapper lives. GUI thread only.

#include "entry/entry.h"

#include <QObject>
#include <QString>

#include <memory>

class QmlEntryWrapper : public QObject
{
    Q_OBJECT
    Q_PROPERTY(entry::Id id READ id CONSTANT)
    Q_PROPERTY(entry::Id parentId READ parentId NOTIFY parentIdChanged)
    Q_PROPERTY(Entry::State status READ status NOTIFY statusChanged)
    Q_PROPERTY(
        QString statusAdditionalText READ statusAdditionalText NOTIFY statusAdditionalTextChanged)
    Q_PROPERTY(double syncProgress READ syncProgress NOTIFY syncProgressChanged)
    Q_PROPERTY(double exportProgress READ exportProgress NOTIFY exportProgressChanged)
    Q_PROPERTY(QString subtext READ subtext NOTIFY subtextChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressTextChanged)
    Q_PROPERTY(QString lastModifiedText READ lastModifiedText NOTIFY lastModifiedTextChanged)
    Q_PROPERTY(QString createdText READ createdText NOTIFY createdTextChanged)
    Q_PROPERTY(qlonglong createdTime READ createdTime NOTIFY createdTimeChanged)
    Q_PROPERTY(bool isExporting READ isExporting NOTIFY statusChanged)
    Q_PROPERTY(bool isDownloading READ isDownloading NOTIFY statusChanged)
    Q_PROPERTY(bool isExcludedFromSync READ isExcludedFromSync NOTIFY excludedFromSyncChanged)
    Q_PROPERTY(bool isNew READ isNew NOTIFY isNewChanged)
    Q_PROPERTY(QString source READ getSource NOTIFY sourceChanged)
    Q_PROPERTY(bool isPracticaContent READ isPracticaContent CONSTANT)
    Q_PROPERTY(QString eventSource READ eventSource CONSTANT)
    Q_PROPERTY(qlonglong lastModified READ lastModified NOTIFY lastModifiedChanged)
    Q_PROPERTY(QString visibleName READ visibleName NOTIFY visibleNameChanged)
    Q_PROPERTY(bool isPinned READ isPinned NOTIFY isPinnedChanged)
    Q_PROPERTY(bool isTrashed READ isTrashed NOTIFY isTrashedChanged)
    Q_PROPERTY(Entry::Type type READ type CONSTANT)
    Q_PROPERTY(QStringList tags READ tags NOTIFY entryTagsChanged)

public:
    // A null entry is a programming error.
    explicit QmlEntryWrapper(std::shared_ptr<Entry> entry);
    ~QmlEntryWrapper() override;

    // Refers to the wrapper's own pointer, so the reference is good only while the wrapper lives;
    // copy it to hold the entry longer.
    const std::shared_ptr<Entry> &entry() const { return m_entry; }

    // The inline getters dereference m_entry without a check, which rests on the constructor's
    // rule that the entry is not null.
    entry::Id id() const { return m_entry->id(); }
    entry::Id parentId() const { return m_entry->parentId(); }
    Entry::State status() const { return m_entry->state(); }
    QString statusAdditionalText() const { return m_entry->statusAdditionalText(); }
    double syncProgress() const { return m_entry->syncProgress(); }
    double exportProgress() const { return m_entry->exportProgress(); }
    QString subtext() const { return m_entry->subtext(); }
    QString progressText() const { return m_entry->progressText(); }
    QString lastModifiedText() const { return m_entry->lastModifiedText(); }
    QString createdText() const { return m_entry->createdText(); }
    qlonglong createdTime() const { return m_entry->createdTime(); }
    // Has no signal of its own: like isDownloading, it is read again by a binding when
    // statusChanged fires.
    bool isExporting() const { return m_entry->isExporting(); }
    bool isDownloading() const { return m_entry->isDownloading(); }
    bool isExcludedFromSync() const { return m_entry->isExcludedFromSync(); }
    bool isPracticaContent() const { return m_entry->isPracticaContent(); }
    QString eventSource() const { return m_entry->eventSource(); }
    qlonglong lastModified() const { return m_entry->lastModified(); }
    QString visibleName() const { return m_entry->visibleName(); }
    bool isPinned() const { return m_entry->isPinned(); }
    bool isTrashed() const { return m_entry->isTrashed(); }
    Entry::Type type() const { return m_entry->type(); }
    QStringList tags() const { return m_entry->tagNames(); }

    Q_INVOKABLE void handleSyncError(Entry::ConflictHandling handling);
    Q_INVOKABLE void abortExport();
    // This and baseFilePath() have no property behind them: a call gives the value of that moment,
    // and a binding that uses it does not follow later changes.
    Q_INVOKABLE QString fullPathName() const { return m_entry->fullPathName(); }
    Q_INVOKABLE QString baseFilePath() const { return m_entry->baseFilePath(); }
    Q_INVOKABLE bool isNew() const { return m_entry->isNew(); }
    // Reads the source property and can also be called directly; only the property form is
    // refreshed by sourceChanged.
    Q_INVOKABLE QString getSource() const { return m_entry->source(); }

Q_SIGNALS:
    void parentIdChanged();
    void statusChanged();
    // Declared for their properties; nothing emits them.
    void statusAdditionalTextChanged();
    void syncProgressChanged();
    void exportProgressChanged();
    void subtextChanged();
    void progressTextChanged();
    void lastModifiedTextChanged();
    // No property names this signal, so QML learns of it only through a handler or a connection.
    void thumbnailChanged();
    void lastModifiedChanged();
    void createdTimeChanged();
    void createdTextChanged();
    void visibleNameChanged();
    void isPinnedChanged();
    void isTrashedChanged();
    void excludedFromSyncChanged();
    void entryTagsChanged();
    // The argument serves connected handlers; a binding ignores it and calls isNew() again.
    void isNewChanged(bool isNew);
    void sourceChanged(QString source);

private:
    // The strong pointer goes in this direction only. The entry's pointer back is a guarded one,
    // so the two cannot keep each other alive.
    std::shared_ptr<Entry> m_entry;
};
