#include "user/authhelper.h"

#include "user/settings.h"

namespace pefm::libs::user {

AuthHelper::AuthHelper(Settings &settings) : m_settings(settings)
{
    updateRestartNudge();
    const auto preview = m_settings.oAuthPreview.subscribe([this](const Settings::State &) {
        Q_EMIT oAuthEnabledChanged();
        updateRestartNudge();
    });
    m_previewSubscription.emplace(m_settings.oAuthPreview.autoCleanupAction(preview));
    const auto migrate = m_settings.automaticMigrate.subscribe(
        [this](const Settings::State &) { updateRestartNudge(); });
    m_migrateSubscription.emplace(m_settings.automaticMigrate.autoCleanupAction(migrate));
}

AuthHelper::~AuthHelper() = default;

void AuthHelper::setNudgeManualMigration(bool nudge)
{
    if (m_nudgeManualMigration == nudge)
        return;
    m_nudgeManualMigration = nudge;
    Q_EMIT nudgeManualMigrationChanged();
}

void AuthHelper::setNudgeReauth(bool nudge)
{
    if (m_nudgeReauth == nudge)
        return;
    m_nudgeReauth = nudge;
    Q_EMIT nudgeReauthChanged();
}

bool AuthHelper::oAuthEnabled() const
{
    return m_settings.oAuthPreview.value() == Settings::State::enabled;
}

void AuthHelper::updateRestartNudge()
{
    const bool nudge = m_settings.automaticMigrate.value() == Settings::State::enabled
        && m_settings.oAuthPreview.value() != Settings::State::enabled;
    if (nudge == m_nudgeRestartForMigrate)
        return;
    m_nudgeRestartForMigrate = nudge;
    Q_EMIT nudgeRestartForMigrateChanged();
}

void AuthHelper::applyLoginStatus(const LoginStatus &status)
{
    if (!std::holds_alternative<LoginNone>(status))
        setNudgeManualMigration(false);
    if (const auto *partial = std::get_if<LoginPartial>(&status);
        partial && partial->condition != Condition::Expired)
        setNudgeReauth(false);
}

} // namespace pefm::libs::user
