#pragma once

// Vetoes on the system's sleep. Each component whose work must not be cut off by sleep
// owns one and gives read access to it; whoever manages sleep asks canSlumber. GUI thread.

#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>

#include <string>
#include <utility>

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

private:
    void onPendingStoreLines(const QString &id, bool hasPending);

    Library *m_library;
    // Presence, not a count: one report of false clears a document.
    QSet<QString> m_pending;
    QMetaObject::Connection m_connection;
};

namespace controller {

// While a controller runs tasks; by default the library controller.
class SlumberInhibit : public ISlumberInhibit
{
public:
    explicit SlumberInhibit(const TaskTracker *tracker)
        : SlumberInhibit(tracker, "pelloma.library.controller", "library controller")
    { }
    // `owner` names the controller in the debug line of a veto.
    SlumberInhibit(const TaskTracker *tracker, std::string name, std::string owner)
        : m_tracker(tracker), m_name(std::move(name)), m_owner(std::move(owner))
    { }

    bool canSlumber() const override;
    std::string name() const override { return m_name; }

private:
    const TaskTracker *m_tracker;
    std::string m_name;
    std::string m_owner;
};

} // namespace controller

} // namespace pefm::libs::library
