// Setup state, the recent sharing addresses and the developer password.

#include "settings/settings.h"

#include "settings-logging.h"

#include <shared/log.h>

#include <QRandomGenerator>

namespace {

constexpr QLatin1StringView kDeveloperPasswordKey("DeveloperPassword");
constexpr QLatin1StringView kShareEmailAddressesKey("ShareEmailAddresses");
constexpr QLatin1StringView kSetupStateKey("SetupState");

constexpr qsizetype kMaxShareEmailAddresses = 10;

// The tablet sets the password of its "root" account here; the desktop has no such account
// to change, and must never change a system account.
bool applyDeveloperPasswordToSystemAccount(const QString &)
{
    return true;
}

} // namespace

QString Settings::setupState() const
{
    const QVariant stored = storage().value(kSetupStateKey);
    return stored.isValid() ? stored.toString() : QStringLiteral("Intro");
}

void Settings::setSetupState(const QString &state)
{
    if (writeDirect(kSetupStateKey, state, true))
        Q_EMIT setupStateChanged();
}

QStringList Settings::shareEmailAddresses() const
{
    return storage().value(kShareEmailAddressesKey, QStringList()).toStringList();
}

void Settings::setShareEmailAddresses(const QStringList &addresses)
{
    if (addresses == shareEmailAddresses())
        return;
    if (writeDirect(kShareEmailAddressesKey, addresses, false))
        Q_EMIT shareEmailAddressesChanged();
}

void Settings::addShareEmailAddress(const QString &address)
{
    QStringList addresses = shareEmailAddresses();
    addresses.removeAll(address);
    addresses.prepend(address);
    while (addresses.size() > kMaxShareEmailAddresses)
        addresses.removeLast();
    setShareEmailAddresses(addresses);
}

void Settings::removeShareEmailAddress(const QString &address)
{
    QStringList addresses = shareEmailAddresses();
    addresses.removeOne(address);
    setShareEmailAddresses(addresses);
}

pestd::expected<QString, QString> Settings::revealSecret(const QString &name,
                                                         const QString &stored) const
{
    auto revealed = pefm::libs::settings::revealFromStore(*m_protection, stored, name);
    if (!revealed)
        LOG_WARNING(lcSettings, "{} cannot be read: {}", name, revealed.unwrap_error_as());
    return revealed;
}

QString Settings::developerPassword() const
{
    const QVariant stored = storage().value(kDeveloperPasswordKey);
    if (!stored.isValid())
        return QString();
    const auto revealed = revealSecret(kDeveloperPasswordKey, stored.toString());
    return revealed ? revealed.unwrap_as() : QString();
}

void Settings::setDeveloperPassword(const QString &password)
{
    if (password.isEmpty()) {
        LOG_WARNING(lcSettings, "Refusing to set empty password");
        return;
    }
    if (password == developerPassword())
        return;
    if (!applyDeveloperPasswordToSystemAccount(password))
        return;
    const auto sealed
        = pefm::libs::settings::protectForStore(*m_protection, password, kDeveloperPasswordKey);
    if (!sealed) {
        // Never in the clear: without protection the password is not kept at all.
        LOG_WARNING(lcSettings, "Developer password not stored, it cannot be protected: {}",
                    sealed.unwrap_error_as());
        return;
    }
    if (writeDirect(kDeveloperPasswordKey, sealed.unwrap_as(), false))
        Q_EMIT developerPasswordChanged(password);
}

void Settings::initDeveloperPassword()
{
    const QString stored = storage().value(kDeveloperPasswordKey).toString();
    const QString password = developerPassword();
    if (password.isEmpty()) {
        setDeveloperPassword(generateDeveloperPassword());
        return;
    }
    applyDeveloperPasswordToSystemAccount(password);
    // Kept from before protection existed: store it again, protected.
    if (!pefm::libs::settings::isProtectedForm(stored)) {
        const auto sealed
            = pefm::libs::settings::protectForStore(*m_protection, password, kDeveloperPasswordKey);
        if (sealed)
            writeDirect(kDeveloperPasswordKey, sealed.unwrap_as(), false);
        else
            LOG_WARNING(lcSettings, "Developer password stays unprotected: {}",
                        sealed.unwrap_error_as());
    }
}

QString Settings::generateDeveloperPassword()
{
    static constexpr char16_t alphabet[] = u"abcdefghijklmnopqrstuvwxyz"
                                           u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                           u"0123456789";
    static constexpr int alphabetSize = 62;
    static_assert(sizeof(alphabet) / sizeof(alphabet[0]) == alphabetSize + 1);
    // The system generator, not the seeded process-wide one: a password must not be
    // predictable from other random numbers the process hands out.
    QRandomGenerator *random = QRandomGenerator::system();
    QString password;
    password.reserve(10);
    for (int i = 0; i < 10; ++i)
        password.append(QChar(alphabet[random->bounded(alphabetSize)]));
    return password;
}
