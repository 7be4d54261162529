#pragma once

// The library view behind the navigator's search: every entry of the current location's
// whole tree whose visible name contains the term, filtered and sorted; with an empty term
// (and showRecentsIfTermEmpty) the most recently modified entries instead. GUI thread only.

#include "libraryview/libraryview.h"

class LibrarySearch : public LibraryView
{
    Q_OBJECT
    Q_PROPERTY(QString searchTerm READ searchTerm WRITE setSearchTerm NOTIFY searchTermChanged)
    Q_PROPERTY(bool showRecentsIfTermEmpty READ showRecentsIfTermEmpty WRITE
                   setShowRecentsIfTermEmpty NOTIFY showRecentsIfTermEmptyChanged)
    Q_PROPERTY(
        int maximumResults READ maximumResults WRITE setMaximumResults NOTIFY maximumResultsChanged)

public:
    explicit LibrarySearch(QObject *parent = nullptr);
    ~LibrarySearch() override;

    QString searchTerm() const { return m_searchTerm; }
    void setSearchTerm(const QString &term);
    bool showRecentsIfTermEmpty() const { return m_showRecents; }
    void setShowRecentsIfTermEmpty(bool show);
    int maximumResults() const { return m_maximumResults; }
    void setMaximumResults(int maximum);

Q_SIGNALS:
    void searchTermChanged();
    void showRecentsIfTermEmptyChanged(bool showRecentsIfTermEmpty);
    void maximumResultsChanged(int maximumResults);

protected:
    void updateEntries() override;

private:
    QString m_searchTerm;
    bool m_showRecents = true;
    int m_maximumResults = -1;
};
