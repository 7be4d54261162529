#pragma once

// Vetoes on the system's sleep. Each component whose work must not be cut off by sleep
// owns one and gives read access to it; whoever manages sleep asks canSlumber. GUI thread.

#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>

#include <string>

class TaskTracker;

namespace pefm::libs::library {

class Library;

class ISlumberInhibit : public QObject
{
public:
    ISlumberInhibit() = default;
    ~ISlumberInhibit() override;

    // True when this component does not object to sleep now.
    virtual bool canSlumber() const = 0;
    // A fixed dotted name of the component.
    virtual std::string name() const = 0;
};

// Until the library has loaded, and while any document has page stores pending.
class SlumberInhibit : public ISlumberInhibit
{
public:
    explicit SlumberInhibit(Library *library);
    ~SlumberInhibit() override;

    bool canSlumber() const override;
    std::string name() const override { return "pelloma.library"; }

    const QSet<QString> &pendingDocuments() const { return m_pending; }

private:
    void onPendingStoreLines(const QString &id, bool hasPending);

    Library *m_library;
    // Presence, not a count: one report of false clears a document.
    QSet<QString> m_pending;
    QMetaObject::Connection m_connection;
};

namespace controller {

// While the library controller runs tasks.
class SlumberInhibit : public ISlumberInhibit
{
public:
    explicit SlumberInhibit(const TaskTracker *tracker) : m_tracker(tracker) { }

    bool canSlumber() const override;
    std::string name() const override { return "pelloma.library.controller"; }

private:
    const TaskTracker *m_tracker;
};

} // namespace controller

} // namespace pefm::libs::library
