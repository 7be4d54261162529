#pragma once

#include "settings/secret-protection.h"
#include "settings/settingsbase.h"

#include <QSizeF>
#include <QStringList>
#include <QVariantMap>

#include <memory>

// The program's preferences. Each one is a property with a change signal and a key of
// Settings::Key, stored under the key's enumerator name. A setter announces a value only
// when the store took it.
class Settings : public SettingsBase
{
    Q_OBJECT
    Q_PROPERTY(bool accessibilityMode READ accessibilityMode WRITE setAccessibilityMode NOTIFY
                   accessibilityModeChanged)
    Q_PROPERTY(bool airplaneMode READ airplaneMode WRITE setAirplaneMode NOTIFY airplaneModeChanged)
    Q_PROPERTY(bool ascendingOrder READ ascendingOrder WRITE setAscendingOrder NOTIFY
                   ascendingOrderChanged)
    Q_PROPERTY(int gridViewZoomFactor READ gridViewZoomFactor WRITE setGridViewZoomFactor NOTIFY
                   gridViewZoomFactorChanged)
    Q_PROPERTY(
        int homeSortOrder READ homeSortOrder WRITE setHomeSortOrder NOTIFY homeSortOrderChanged)
    Q_PROPERTY(int idleSuspendDelay READ idleSuspendDelay WRITE setIdleSuspendDelay NOTIFY
                   idleSuspendDelayChanged)
    Q_PROPERTY(int idleToSuspendDelay READ idleToSuspendDelay WRITE setIdleToSuspendDelay NOTIFY
                   idleToSuspendDelayChanged)
    Q_PROPERTY(QString keyboardLanguage READ keyboardLanguage WRITE setKeyboardLanguage NOTIFY
                   keyboardLanguageChanged)
    Q_PROPERTY(bool listMode READ listMode WRITE setListMode NOTIFY listModeChanged)
    Q_PROPERTY(bool onboardingUpdateScreen READ onboardingUpdateScreen WRITE
                   setOnboardingUpdateScreen NOTIFY onboardingUpdateScreenChanged)
    Q_PROPERTY(QString outdatedSoftwareDisabledVersion READ outdatedSoftwareDisabledVersion WRITE
                   setOutdatedSoftwareDisabledVersion NOTIFY outdatedSoftwareDisabledVersionChanged)
    Q_PROPERTY(QString previousVersion READ previousVersion WRITE setPreviousVersion NOTIFY
                   previousVersionChanged)
    Q_PROPERTY(
        bool rightHandMode READ rightHandMode WRITE setRightHandMode NOTIFY rightHandModeChanged)
    Q_PROPERTY(bool screenshot READ screenshot WRITE setScreenshot NOTIFY screenshotChanged)
    Q_PROPERTY(bool tovarelSetup READ tovarelSetup WRITE setTovarelSetup NOTIFY tovarelSetupChanged)
    Q_PROPERTY(Environment serviceEnvironment READ serviceEnvironment WRITE setServiceEnvironment
                   NOTIFY serviceEnvironmentChanged)
    Q_PROPERTY(QString serviceEnvironmentString READ serviceEnvironmentString NOTIFY
                   serviceEnvironmentChanged)
    Q_PROPERTY(bool shapeSnapEnabled READ shapeSnapEnabled WRITE setShapeSnapEnabled NOTIFY
                   shapeSnapEnabledChanged)
    Q_PROPERTY(bool showInactiveWarning READ showInactiveWarning WRITE setShowInactiveWarning NOTIFY
                   showInactiveWarningChanged)
    Q_PROPERTY(bool showSleepScreenCarousel READ showSleepScreenCarousel WRITE
                   setShowSleepScreenCarousel NOTIFY showSleepScreenCarouselChanged)
    Q_PROPERTY(
        int powerOffDelay READ powerOffDelay WRITE setPowerOffDelay NOTIFY powerOffDelayChanged)
    Q_PROPERTY(bool powerOffDelaySet READ powerOffDelaySet NOTIFY powerOffDelaySetChanged)
    Q_PROPERTY(int thirdPartySortOrder READ thirdPartySortOrder WRITE setThirdPartySortOrder NOTIFY
                   thirdPartySortOrderChanged)
    Q_PROPERTY(QString updateChannelString READ updateChannelString NOTIFY updateChannelChanged)
    Q_PROPERTY(bool webInterfaceEnabled READ webInterfaceEnabled WRITE setWebInterfaceEnabled NOTIFY
                   webInterfaceEnabledChanged)
    Q_PROPERTY(
        InputFlavorType inputFlavor READ inputFlavor WRITE setInputFlavor NOTIFY inputFlavorChanged)
    Q_PROPERTY(QString inputLocale READ inputLocale WRITE setInputLocale NOTIFY inputLocaleChanged)
    Q_PROPERTY(QString lastOpen READ lastOpen WRITE setLastOpen NOTIFY lastOpenChanged)
    Q_PROPERTY(bool lightSleepEnabled READ lightSleepEnabled WRITE setLightSleepEnabled NOTIFY
                   lightSleepEnabledChanged)
    Q_PROPERTY(QSizeF paperSize READ paperSize WRITE setPaperSize NOTIFY paperSizeChanged)
    Q_PROPERTY(QString setupState READ setupState WRITE setSetupState NOTIFY setupStateChanged)
    Q_PROPERTY(QString developerPassword READ developerPassword WRITE setDeveloperPassword NOTIFY
                   developerPasswordChanged)
    Q_PROPERTY(QStringList shareEmailAddresses READ shareEmailAddresses WRITE setShareEmailAddresses
                   NOTIFY shareEmailAddressesChanged)
    Q_PROPERTY(QString handwritingConversionLanguage READ handwritingConversionLanguage WRITE
                   setHandwritingConversionLanguage NOTIFY handwritingConversionLanguageChanged)

public:
    // Stored under the enumerator names: renaming one loses what users have stored.
    enum Key {
        AccessibleMode,
        AirplaneMode,
        AscendingSort,
        AutoUpdate,
        BetaEnrolled,
        EnablePowerLogging,
        GridViewZoomFactor,
        HandwritingSearchLanguage,
        HomeSortOrder,
        IdleSuspendDelay,
        IdleToSuspendDelay,
        Keyboard,
        LastWritingTool,
        ListMode,
        OnboardingBanner,
        OnboardingProgress,
        OnboardingUpdateScreen,
        OutdatedSoftwareDisabledVersion,
        Password,
        PreviousVersion,
        CORVANTINE_RELEASE_APPID,
        RecentTemplates,
        RemoveLegacyLines,
        RightHanded,
        Rotation,
        Screenshot,
        TovarelSetupCompleted,
        ServerAddress,
        ServiceEnvironment,
        ShapeSnapEnabled,
        ShowInactiveWarning,
        ShowSleepScreenCarousel,
        SleepScreenPath,
        SuspendPowerOffDelay,
        ThirdPartySortOrder,
        UpdateChannel,
        Username,
        WebInterfaceEnabled,
        InputFlavor,
        InputLocale,
        LastOpen,
        LightSleepEnabled,
        PaperSize,
        ToolbarPortraitPosition,
        ToolbarLandscapePosition,
    };
    Q_ENUM(Key)

    enum Environment { Prod = 0, Staging = 1, Dev = 2, QA = 3, Localhost = 4 };
    Q_ENUM(Environment)

    enum class InputFlavorType { Windows = 0, Apple = 1 };
    Q_ENUM(InputFlavorType)

    // Secrets are protected through the given protection (the per-user default otherwise).
    explicit Settings(std::shared_ptr<pefm::libs::settings::ISettingsStorage> storage,
                      std::shared_ptr<pefm::libs::settings::ISecretProtection> protection
                      = pefm::libs::settings::defaultSecretProtection());

    static QString keyName(Key key);
    // The environment named by a stored text ("" is Prod, "hwdev" is Dev).
    static Environment parseServiceEnvironment(const QString &text);
    static QString environmentName(Environment environment);

    bool accessibilityMode() const;
    void setAccessibilityMode(bool mode);
    bool airplaneMode() const;
    void setAirplaneMode(bool airplaneMode);
    bool ascendingOrder() const;
    void setAscendingOrder(bool ascending);
    int gridViewZoomFactor() const;
    void setGridViewZoomFactor(int factor);
    int homeSortOrder() const;
    void setHomeSortOrder(int sortOrder);
    int idleSuspendDelay() const;
    void setIdleSuspendDelay(int delay);
    int idleToSuspendDelay() const;
    void setIdleToSuspendDelay(int delay);
    QString keyboardLanguage() const;
    void setKeyboardLanguage(const QString &language);
    bool listMode() const;
    void setListMode(bool listMode);
    bool onboardingUpdateScreen() const;
    void setOnboardingUpdateScreen(bool show);
    QString outdatedSoftwareDisabledVersion() const;
    void setOutdatedSoftwareDisabledVersion(const QString &version);
    QString previousVersion() const;
    void setPreviousVersion(const QString &version);
    bool rightHandMode() const;
    void setRightHandMode(bool mode);
    bool screenshot() const;
    void setScreenshot(bool enabled);
    bool tovarelSetup() const;
    void setTovarelSetup(bool setup);
    Environment serviceEnvironment() const;
    void setServiceEnvironment(Environment environment);
    QString serviceEnvironmentString() const;
    bool shapeSnapEnabled() const;
    void setShapeSnapEnabled(bool enabled);
    bool showInactiveWarning() const;
    void setShowInactiveWarning(bool show);
    bool showSleepScreenCarousel() const;
    void setShowSleepScreenCarousel(bool show);
    int powerOffDelay() const;
    void setPowerOffDelay(int delay);
    bool powerOffDelaySet() const { return m_powerOffDelaySet; }
    int thirdPartySortOrder() const;
    void setThirdPartySortOrder(int sortOrder);
    QString updateChannelString() const;
    bool webInterfaceEnabled() const;
    void setWebInterfaceEnabled(bool enabled);
    InputFlavorType inputFlavor() const;
    void setInputFlavor(InputFlavorType flavor);
    QString inputLocale() const;
    void setInputLocale(const QString &locale);
    // The id of the entry open last, as its text: the settings sit below the library's
    // entries and do not know their type.
    QString lastOpen() const;
    void setLastOpen(const QString &id);
    bool lightSleepEnabled() const;
    void setLightSleepEnabled(bool enabled);
    QSizeF paperSize() const;
    void setPaperSize(const QSizeF &size);
    QString setupState() const;
    void setSetupState(const QString &state);
    QString developerPassword() const;
    void setDeveloperPassword(const QString &password);
    QStringList shareEmailAddresses() const;
    void setShareEmailAddresses(const QStringList &addresses);
    QString handwritingConversionLanguage() const;
    void setHandwritingConversionLanguage(const QString &language);

    Q_INVOKABLE QString handwritingSearchLanguage() const;
    Q_INVOKABLE void setHandwritingSearchLanguage(const QString &language);
    Q_INVOKABLE bool removeLegacyLines() const;
    Q_INVOKABLE void setRemoveLegacyLines(bool remove);
    Q_INVOKABLE QString toolbarPortraitPosition() const;
    Q_INVOKABLE void setToolbarPortraitPosition(const QString &position);
    Q_INVOKABLE QString toolbarLandscapePosition() const;
    Q_INVOKABLE void setToolbarLandscapePosition(const QString &position);
    Q_INVOKABLE void setUpdateChannel(const QString &channel);

    // The layout the keyboard accessory reports ("NO" when there is none, as on the desktop).
    Q_INVOKABLE QString readFileLocale();
    Q_INVOKABLE QString fileLocaleToInputLocale(const QString &fileLocale);

    static QString generateDeveloperPassword();

public Q_SLOTS:
    bool setValue(Settings::Key key, const QVariant &value);
    QVariant getValue(Settings::Key key, const QVariant &defaultValue = QVariant()) const;
    QVariant defaultValue(Settings::Key key) const;
    QString getString(Settings::Key key, const QString &defaultText = QString()) const;
    void retailDemoReset() override;
    void setLastWritingTool(const QVariantMap &toolSettings);
    QVariantMap lastWritingTool() const;
    void addShareEmailAddress(const QString &address);
    void removeShareEmailAddress(const QString &address);

Q_SIGNALS:
    void developerPasswordChanged(QString password);
    void idleSuspendDelayChanged(int delay);
    void idleToSuspendDelayChanged(int delay);
    void keyboardLanguageChanged(QString language);
    void previousVersionChanged();
    void onboardingUpdateScreenChanged();
    void outdatedSoftwareDisabledVersionChanged(QString version);
    void powerOffDelayChanged(int delay);
    void powerOffDelaySetChanged(bool powerOffDelaySet);
    void rightHandModeChanged(bool mode);
    void accessibilityModeChanged(bool mode);
    void shareEmailAddressesChanged();
    void serviceEnvironmentChanged(QString environment);
    void updateChannelChanged(QString updateChannel);
    void webInterfaceEnabledChanged(bool enabled);
    void listModeChanged(bool listMode);
    void homeSortOrderChanged(int sortOrder);
    void setupStateChanged();
    void thirdPartySortOrderChanged(int sortOrder);
    void showInactiveWarningChanged();
    void gridViewZoomFactorChanged();
    void handwritingConversionLanguageChanged(QString handwritingConversionLanguage);
    void handwritingSearchLanguageChanged(QString hwsLanguage);
    void inputFlavorChanged(Settings::InputFlavorType flavor);
    void inputLocaleChanged(QString locale);
    void tovarelSetupChanged(bool setup);
    void lastOpenChanged();
    void screenshotChanged(bool screenshotEnabled);
    void idleDetailsVisibleChanged(bool visible);
    void idleNameChanged(QString name);
    void idleContactChanged(QString contact);
    void ascendingOrderChanged();
    void lightSleepEnabledChanged(bool enabled);
    void shapeSnapEnabledChanged(bool enabled);
    void paperSizeChanged(QSizeF size);
    void airplaneModeChanged(bool airplaneMode);
    void toolbarPortraitPositionChanged();
    void toolbarLandscapePositionChanged();
    void showSleepScreenCarouselChanged(bool show);

private:
    // A write outside the key table; refused (with the writability warning) when the store
    // cannot keep it.
    // The write of setValue once its checks passed.
    bool writeKey(Key key, const QVariant &value);
    bool writeDirect(QAnyStringView name, const QVariant &value, bool syncAfter);
    // The stored developer password: a fresh one when none is stored, and one stored in the
    // clear is stored again protected.
    void initDeveloperPassword();
    pestd::expected<QString, QString> revealSecret(const QString &name,
                                                   const QString &stored) const;
    // A "on change" setter: nothing when the property already reads the value, otherwise
    // the signal once the store took it.
    template<typename T, typename Signal>
    void writeOnChange(Key key, const T &current, const T &value, Signal signal)
    {
        if (current == value)
            return;
        if (setValue(key, QVariant::fromValue(value)))
            (this->*signal)(value);
    }
    template<typename T, typename Signal>
    void writeAndNotify(Key key, const T &value, Signal signal)
    {
        if (setValue(key, QVariant::fromValue(value)))
            (this->*signal)(value);
    }
    // getValue with a table default, converted for a property getter.
    template<typename T>
    T read(Key key, const QVariant &fallback = QVariant()) const
    {
        return getValue(key, fallback).template value<T>();
    }

    std::shared_ptr<pefm::libs::settings::ISecretProtection> m_protection;
    bool m_powerOffDelaySet = true;
};

// The service environment stored for the application, read through a store handle of its
// own: usable on any thread, with no Settings object.
Settings::Environment readServiceEnvironment();

// Tells the platform plug-in which keyboard shortcuts to use, when it can be told.
void updateInputFlavorQPA(Settings::InputFlavorType flavor);

namespace pefm::libs::settings {
// Host and port of the cloud stand-in on this machine (the Localhost environment); the
// request layer addresses the same one. The setting "Network/LocalhostAddress", by default
// "127.0.0.1:5000". Usable on any thread.
QString localhostServiceAddress();
// The domain under which an account's gateway name becomes a host ("<name>.<domain>"): the
// setting "Network/GatewayDomain", by default the cloud's own. Usable on any thread.
QString gatewayDomain();
// Where the sleep-screen image lies (the default of Settings::SleepScreenPath).
QString defaultSleepScreenPath();
// The PEM file of certificate authorities that both HTTP transports trust instead of the
// system's store ("CaBundle" in the group "Network", for a cloud stand-in with a private
// authority); empty, the system's store, unless set. Usable on any thread.
QString readCaBundlePath();
} // namespace pefm::libs::settings
