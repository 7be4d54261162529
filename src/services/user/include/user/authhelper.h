#pragma once

// The interface's nudges towards the newer sign-in, from the migration switches of the
// user settings: make the move by hand, restart to complete an automatic move, sign in again.

#include "user/loginstatus.h"

#include "pestd/scope_guard.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace pefm::libs::user {

class Settings;

class AuthHelper : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AuthHelper is created by the program itself")
    Q_PROPERTY(bool nudgeManualMigration READ nudgeManualMigration WRITE setNudgeManualMigration
                   NOTIFY nudgeManualMigrationChanged)
    Q_PROPERTY(bool nudgeRestartForMigrate READ nudgeRestartForMigrate NOTIFY
                   nudgeRestartForMigrateChanged)
    Q_PROPERTY(bool nudgeReauth READ nudgeReauth WRITE setNudgeReauth NOTIFY nudgeReauthChanged)
    Q_PROPERTY(bool oAuthEnabled READ oAuthEnabled NOTIFY oAuthEnabledChanged)

public:
    // The settings must outlive the helper.
    explicit AuthHelper(Settings &settings);
    ~AuthHelper() override;

    bool nudgeManualMigration() const { return m_nudgeManualMigration; }
    void setNudgeManualMigration(bool nudge);
    bool nudgeRestartForMigrate() const { return m_nudgeRestartForMigrate; }
    bool nudgeReauth() const { return m_nudgeReauth; }
    void setNudgeReauth(bool nudge);
    bool oAuthEnabled() const;

    // A status other than none ends the manual-migration nudge; a partial login that has not
    // merely expired ends the sign-in-again nudge.
    void applyLoginStatus(const LoginStatus &status);

Q_SIGNALS:
    void nudgeManualMigrationChanged();
    void nudgeRestartForMigrateChanged();
    void nudgeReauthChanged();
    void oAuthEnabledChanged();

private:
    void updateRestartNudge();

    bool m_nudgeManualMigration = false;
    bool m_nudgeRestartForMigrate = false;
    bool m_nudgeReauth = false;
    Settings &m_settings;
    std::optional<pestd::scope_guard> m_previewSubscription;
    std::optional<pestd::scope_guard> m_migrateSubscription;
};

} // namespace pefm::libs::user
