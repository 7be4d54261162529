/*
 * Turns a Key into a store entry and carries values both ways for the property accessors. A read
 * reveals a secret, falls back to defaults and normalizes booleans; a write through setValue()
 * skips unchanged values, then writeKey() seals a secret, stores, syncs and signals. writeKey()
 * checks neither writability nor equality, so a direct caller must do both first. Accessors with a
 * signal of their own emit it only when the write reports true.
 */
#include "settings/settings.h"

#include "settings-logging.h"
#include "settings/languagemodels.h"

#include <shared/log.h>

#include <QMetaEnum>

Q_LOGGING_CATEGORY(lcSettings, "qz.network.settings", QtInfoMsg)

namespace {

// Only these values reach the log, at debug level: plain preferences. Credentials, the
// server's address (which may carry a query) and the release id stay out, and so does any
// key added later until it is marked here.
bool isPublicKey(Settings::Key key)
{
    switch (key) {
    case Settings::AccessibleMode:
    case Settings::AirplaneMode:
    case Settings::AscendingSort:
    case Settings::AutoUpdate:
    case Settings::BetaEnrolled:
    case Settings::EnablePowerLogging:
    case Settings::GridViewZoomFactor:
    case Settings::HandwritingSearchLanguage:
    case Settings::HomeSortOrder:
    case Settings::IdleSuspendDelay:
    case Settings::IdleToSuspendDelay:
    case Settings::Keyboard:
    case Settings::LastWritingTool:
    case Settings::ListMode:
    case Settings::OnboardingBanner:
    case Settings::OnboardingProgress:
    case Settings::OnboardingUpdateScreen:
    case Settings::OutdatedSoftwareDisabledVersion:
    case Settings::PreviousVersion:
    case Settings::RecentTemplates:
    case Settings::RemoveLegacyLines:
    case Settings::RightHanded:
    case Settings::Rotation:
    case Settings::Screenshot:
    case Settings::TovarelSetupCompleted:
    case Settings::ServiceEnvironment:
    case Settings::ShapeSnapEnabled:
    case Settings::ShowInactiveWarning:
    case Settings::ShowSleepScreenCarousel:
    case Settings::SleepScreenPath:
    case Settings::SuspendPowerOffDelay:
    case Settings::ThirdPartySortOrder:
    case Settings::UpdateChannel:
    case Settings::WebInterfaceEnabled:
    case Settings::InputFlavor:
    case Settings::InputLocale:
    case Settings::LastOpen:
    case Settings::LightSleepEnabled:
    case Settings::PaperSize:
    case Settings::ToolbarPortraitPosition:
    case Settings::ToolbarLandscapePosition:
        return true;
    default:
        return false;
    }
}

// Kept protected for the current user in the store.
bool isSecretKey(Settings::Key key)
{
    // Both getValue() and writeKey() ask this, so a key named here is sealed on the way in and
    // revealed on the way out.
    return key == Settings::Password;
}

} // namespace

namespace pefm::libs::settings {

QString defaultSleepScreenPath()
{
    // The directory macro must expand to a string literal, since it is joined with the file name
    // at compile time.
    return QStringLiteral(QZ_SETTINGS_IMAGE_DIR "/suspended_qzB.png");
}

} // namespace pefm::libs::settings

Settings::Settings(std::shared_ptr<pefm::libs::settings::ISettingsStorage> storage,
                   std::shared_ptr<pefm::libs::settings::ISecretProtection> protection)
    : SettingsBase(std::move(storage)), m_protection(std::move(protection))
{
    // Checked before initDeveloperPassword() runs, because storing the Password key dereferences
    // this pointer.
    PESTD_ASSERT(m_protection != nullptr, "settings need a secret protection");
    initDeveloperPassword();
}

// The enumerator's own name is the store entry, so renaming a Key leaves values saved under the
// old name unread. A number that is no enumerator gives an empty name.
QString Settings::keyName(Key key)
{
    return QString::fromUtf8(QMetaEnum::fromType<Key>().valueToKey(key));
}

// An invalid QVariant means that the key has no built-in default. setValue() relies on that: with
// nothing stored and no default, it writes whatever value it is given.
QVariant Settings::defaultValue(Key key) const
{
    switch (key) {
    case AccessibleMode:
    case AirplaneMode:
    case EnablePowerLogging:
    case Screenshot:
    case LightSleepEnabled:
        return false;
    case RemoveLegacyLines:
    case RightHanded:
    case ShapeSnapEnabled:
    case ShowSleepScreenCarousel:
        return true;
    case HandwritingSearchLanguage:
        return HandwritingLanguageModel().defaultCode();
    case IdleSuspendDelay:
        return 1200000;
    case IdleToSuspendDelay:
        return 9600000;
    case SuspendPowerOffDelay:
        return 43200000;
    case Keyboard:
        return QStringLiteral("en_US");
    case CORVANTINE_RELEASE_APPID:
        return QStringLiteral("");
    case SleepScreenPath:
        return pefm::libs::settings::defaultSleepScreenPath();
    case InputFlavor:
        return QVariant::fromValue(InputFlavorType::Windows);
    case InputLocale:
        return QStringLiteral("en_UK");
    default:
        return QVariant();
    }
}

QVariant Settings::getValue(Key key, const QVariant &defaultValue) const
{
    QVariant stored = storage().value(keyName(key));
    if (stored.isValid() && isSecretKey(key)) {
        auto revealed = revealSecret(keyName(key), stored.toString());
        // A secret that cannot be revealed is treated as not stored, so the defaults below apply.
        stored = revealed ? QVariant(revealed.unwrap_as()) : QVariant();
    }
    // The caller's fallback wins over the built-in one.
    if (!stored.isValid())
        return defaultValue.isValid() ? defaultValue : this->defaultValue(key);
    return normalizedValue(stored);
}

QString Settings::getString(Key key, const QString &defaultText) const
{
    // A QVariant made from a QString is valid even when the text is empty, so the built-in default
    // is never consulted on this path.
    return getValue(key, QVariant(defaultText)).toString();
}

// Returns true only if the value was written; false means unchanged as well as failed. The
// comparison includes the built-in default: RightHanded set to true on an empty store equals the
// default true, so nothing is stored.
bool Settings::setValue(Key key, const QVariant &value)
{
    if (!storage().isWritable()) {
        LOG_WARNING(lcSettings, "Settings are not writable!");
        return false;
    }
    const QVariant current = getValue(key);
    if (current.isValid() && sameValue(current, value))
        return false;
    return writeKey(key, value);
}

bool Settings::writeKey(Key key, const QVariant &value)
{
    const QString name = keyName(key);
    QVariant toStore = value;
    if (isSecretKey(key)) {
        const auto sealed
            = pefm::libs::settings::protectForStore(*m_protection, value.toString(), name);
        // Giving up here keeps the plain text of a secret out of the store.
        if (!sealed) {
            LOG_WARNING(lcSettings, "Settings::{} not stored, it cannot be protected: {}", name,
                        sealed.unwrap_error_as());
            return false;
        }
        toStore = sealed.unwrap_as();
    }
    storage().setValue(name, toStore);
    // Synced before the signal, so that listeners find the new value already handed to the store.
    storage().sync();
    Q_EMIT settingChanged();
    LOG_DEBUG(lcSettings, "Settings::{} changed to {}", name,
              isPublicKey(key) ? value.toString() : QStringLiteral("(hidden)"));
    return true;
}

// For entries addressed by name rather than by Key. It neither compares, signals nor logs the
// value, so the caller does what it needs of that; without syncAfter the value is left for a later
// sync.
bool Settings::writeDirect(QAnyStringView name, const QVariant &value, bool syncAfter)
{
    if (!storage().isWritable()) {
        LOG_WARNING(lcSettings, "Settings are not writable!");
        return false;
    }
    storage().setValue(name, value);
    if (syncAfter)
        storage().sync();
    return true;
}

void Settings::retailDemoReset()
{
    // The rest goes through the ordinary setters, so each property that really changes also sends
    // its signal.
    SettingsBase::retailDemoReset();
    setRightHandMode(true);
    setHomeSortOrder(0);
    setAscendingOrder(true);
    setAccessibilityMode(false);
    setKeyboardLanguage(QStringLiteral("en_US"));
    setListMode(false);
    setWebInterfaceEnabled(true);
    setShapeSnapEnabled(true);
    setAirplaneMode(false);
    setToolbarPortraitPosition(QString());
    setToolbarLandscapePosition(QString());
}

QSizeF Settings::paperSize() const
{
    const QSizeF stored = getValue(PaperSize).toSizeF();
    // QSizeF's == is fuzzy, which is what a size read back from text needs.
    for (const QSizeF known : {QSizeF(1404, 1872), QSizeF(1620, 2160)}) {
        if (stored == known)
            return known;
    }
    // Nothing stored, or a size that matches neither known one, reads as 1404 x 1872.
    return QSizeF(1404, 1872);
}

void Settings::setPaperSize(const QSizeF &size)
{
    if (size == paperSize())
        return;
    if (setValue(PaperSize, size))
        Q_EMIT paperSizeChanged(size);
}

QVariantMap Settings::lastWritingTool() const
{
    return getValue(LastWritingTool).toMap();
}

void Settings::setLastWritingTool(const QVariantMap &toolSettings)
{
    // Merged rather than replaced: stored {a: 1, b: 2} and a new {b: 3} give {a: 1, b: 3}. Leaving
    // an entry out therefore does not remove it.
    QVariantMap merged = lastWritingTool();
    for (auto it = toolSettings.cbegin(); it != toolSettings.cend(); ++it)
        merged.insert(it.key(), it.value());
    setValue(LastWritingTool, merged);
}

QString Settings::lastOpen() const
{
    return getValue(LastOpen).toString();
}

void Settings::setLastOpen(const QString &id)
{
    if (setValue(LastOpen, id))
        Q_EMIT lastOpenChanged();
}
