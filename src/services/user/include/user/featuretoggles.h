#pragma once

// The switches that the account's scopes turn on: the sync protocol, client-side editing,
// handwriting conversion and share links.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <string>
#include <vector>

namespace pefm::libs::user {

class FeatureToggles : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool clientEdit READ clientEdit NOTIFY featureChanged)

public:
    // The sync interface's protocol flags.
    enum SyncFlag : int { None = 0, Limited = 1, Full = 2 };

    explicit FeatureToggles(QObject *parent = nullptr);
    ~FeatureToggles() override;

    bool clientEdit() const { return m_clientEdit; }
    bool hws() const { return m_hws; }
    bool shareUrl() const { return m_shareUrl; }
    int syncFlag() const { return m_syncFlag; }
    void setHws(bool hws);

    void parseScopes(const QStringList &scopes);
    void parseScopes(const std::vector<std::string> &scopes);
    // The value of the first scope named `key` ("key:value"). Only a scope whose name is the
    // key counts: "async:1" says nothing about "sync".
    static std::optional<QString> getScopedValue(const QStringList &scopes, QStringView key);

Q_SIGNALS:
    void featureChanged();

private:
    int m_syncFlag = None;
    bool m_clientEdit = false;
    bool m_hws = false;
    bool m_shareUrl = false;
};

} // namespace pefm::libs::user
