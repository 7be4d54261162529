#include "user/featuretoggles.h"

#include "shared/log.h"

#include <QLoggingCategory>

namespace pefm::libs::user {
namespace {

Q_LOGGING_CATEGORY(lcFeatureToggles, "qz.user.featuretoggles", QtInfoMsg)

template<typename T>
bool store(T &field, T value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

FeatureToggles::FeatureToggles(QObject *parent) : QObject(parent) { }

FeatureToggles::~FeatureToggles() = default;

void FeatureToggles::setHws(bool hws)
{
    if (store(m_hws, hws))
        Q_EMIT featureChanged();
}

void FeatureToggles::parseScopes(const QStringList &scopes)
{
    LOG_DEBUG(lcFeatureToggles, "parsing scopes string: {}", scopes.join(QStringLiteral(", ")));
    const std::optional<QString> sync = getScopedValue(scopes, u"sync");
    int flag = None;
    if (sync == u"tortoise")
        flag = Full;
    else if (sync == u"fox")
        flag = Limited;
    bool changed = store(m_syncFlag, flag);
    changed |= store(m_clientEdit, scopes.contains(QStringLiteral("docedit")));
    changed |= store(m_hws, scopes.contains(QStringLiteral("hws")));
    changed |= store(m_shareUrl, scopes.contains(QStringLiteral("share-url")));
    if (changed)
        Q_EMIT featureChanged();
}

void FeatureToggles::parseScopes(const std::vector<std::string> &scopes)
{
    QStringList list;
    for (const std::string &scope : scopes)
        list.append(QString::fromStdString(scope));
    parseScopes(list);
}

std::optional<QString> FeatureToggles::getScopedValue(const QStringList &scopes, QStringView key)
{
    for (const QString &scope : scopes) {
        const QStringList parts = scope.split(u':');
        if (parts.front() != key)
            continue;
        if (parts.size() == 2)
            return parts[1];
        LOG_WARNING(lcFeatureToggles, "Failed parsing scoped value: [{}] ({})",
                    parts.join(QStringLiteral(", ")), scope);
    }
    return std::nullopt;
}

} // namespace pefm::libs::user
