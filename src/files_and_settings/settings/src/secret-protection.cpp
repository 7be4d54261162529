#include "settings/secret-protection.h"

#include "shared/session-bus.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <qt6keychain/keychain.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <mutex>
#include <optional>

namespace pefm::libs::settings {
namespace {

constexpr QLatin1StringView kKeyName("settings-protection-key");
constexpr QLatin1StringView kStoredMark("protected:");
constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
// The first byte of the protected bytes, so that the layout can change later.
constexpr char kLayoutVersion = 1;

struct CipherContextDeleter
{
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

const unsigned char *asBytes(QByteArrayView view)
{
    return reinterpret_cast<const unsigned char *>(view.data());
}

unsigned char *asBytes(QByteArray &bytes)
{
    return reinterpret_cast<unsigned char *>(bytes.data());
}

enum class GcmDirection { Seal, Open };

// AES-256-GCM over `in` with `context` as associated data. Sealing writes the tag, opening
// checks it; either way `out` gets in.size() bytes.
bool runAesGcm(GcmDirection direction, const QByteArray &key, const unsigned char *nonce,
               QByteArrayView context, QByteArrayView in, unsigned char *out, unsigned char *tag)
{
    const CipherContext cipher(EVP_CIPHER_CTX_new());
    const int encrypt = direction == GcmDirection::Seal ? 1 : 0;
    int written = 0;
    int finalWritten = 0;
    if (!cipher
        || EVP_CipherInit_ex(cipher.get(), EVP_aes_256_gcm(), nullptr, asBytes(QByteArrayView(key)),
                             nonce, encrypt)
            != 1
        || EVP_CipherUpdate(cipher.get(), nullptr, &written, asBytes(context),
                            static_cast<int>(context.size()))
            != 1
        || EVP_CipherUpdate(cipher.get(), out, &written, asBytes(in), static_cast<int>(in.size()))
            != 1)
        return false;
    if (!encrypt && EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) != 1)
        return false;
    if (EVP_CipherFinal_ex(cipher.get(), out + written, &finalWritten) != 1)
        return false;
    return !encrypt || EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
}

// Why the secret service could not be reached, when a job found no session bus.
struct Unreachable
{
    std::mutex mutex;
    std::optional<QString> reason;
};

Unreachable &unreachableWithoutBus()
{
    static Unreachable unreachable;
    return unreachable;
}

} // namespace

// The job may finish inside start() already (no backend at all), so the loop runs only when
// it has not.
std::optional<QString> runKeychainJob(QKeychain::Job &job)
{
    Unreachable &unreachable = unreachableWithoutBus();
    const bool busOffered = sessionBusOffered();
    {
        const std::lock_guard lock(unreachable.mutex);
        if (busOffered)
            unreachable.reason.reset();
        // Without the launcher the job would fork the program to find it missing.
        else if (!unreachable.reason && sessionBusOutOfReach())
            unreachable.reason = QStringLiteral("no session bus, and no dbus-launch to start one");
        if (unreachable.reason)
            return unreachable.reason;
    }
    bool done = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    job.setAutoDelete(false);
    job.start();
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!busOffered && job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound) {
        const std::lock_guard lock(unreachable.mutex);
        unreachable.reason = job.errorString();
    }
    return std::nullopt;
}

KeychainSecretProtection::KeychainSecretProtection(QString service) : m_service(std::move(service))
{
    if (m_service.isEmpty())
        m_service
            = QCoreApplication::organizationName() + u'/' + QCoreApplication::applicationName();
}

KeychainSecretProtection::~KeychainSecretProtection()
{
    if (!m_key.isEmpty())
        OPENSSL_cleanse(m_key.data(), static_cast<size_t>(m_key.size()));
}

pestd::expected<QByteArray, QString> KeychainSecretProtection::key(bool createWhenMissing)
{
    if (!m_key.isEmpty())
        return m_key;
    QKeychain::ReadPasswordJob read(m_service);
    read.setKey(kKeyName);
    if (const auto unreachable = runKeychainJob(read))
        return pestd::make_unexpected(QStringLiteral("secret service: ") + *unreachable);
    if (read.error() == QKeychain::NoError) {
        if (read.binaryData().size() != kKeySize)
            return pestd::make_unexpected(QStringLiteral("the stored protection key is damaged"));
        m_key = read.binaryData();
        return m_key;
    }
    if (read.error() != QKeychain::EntryNotFound || !createWhenMissing)
        return pestd::make_unexpected(QStringLiteral("secret service: ") + read.errorString());

    QByteArray fresh(kKeySize, Qt::Uninitialized);
    if (RAND_bytes(asBytes(fresh), kKeySize) != 1)
        return pestd::make_unexpected(QStringLiteral("no random bytes for a protection key"));
    QKeychain::WritePasswordJob write(m_service);
    write.setKey(kKeyName);
    write.setBinaryData(fresh);
    if (const auto unreachable = runKeychainJob(write))
        return pestd::make_unexpected(QStringLiteral("secret service: ") + *unreachable);
    if (write.error() != QKeychain::NoError)
        return pestd::make_unexpected(QStringLiteral("secret service: ") + write.errorString());
    m_key = fresh;
    return m_key;
}

pestd::expected<QByteArray, QString> KeychainSecretProtection::protect(QByteArrayView secret,
                                                                       QByteArrayView context)
{
    const auto userKey = key(true);
    if (!userKey)
        return pestd::make_unexpected(userKey.unwrap_error_as());

    // version | nonce | ciphertext | tag
    QByteArray out(1 + kNonceSize + secret.size() + kTagSize, Qt::Uninitialized);
    out[0] = kLayoutVersion;
    unsigned char *nonce = asBytes(out) + 1;
    if (RAND_bytes(nonce, kNonceSize) != 1)
        return pestd::make_unexpected(QStringLiteral("no random bytes for a nonce"));
    unsigned char *cipherText = nonce + kNonceSize;
    if (!runAesGcm(GcmDirection::Seal, userKey.unwrap_as(), nonce, context, secret, cipherText,
                   cipherText + secret.size()))
        return pestd::make_unexpected(QStringLiteral("encryption failed"));
    return out;
}

pestd::expected<QByteArray, QString>
KeychainSecretProtection::unprotect(QByteArrayView protectedBytes, QByteArrayView context)
{
    if (protectedBytes.size() < 1 + kNonceSize + kTagSize || protectedBytes[0] != kLayoutVersion)
        return pestd::make_unexpected(QStringLiteral("not a protected value"));
    const auto userKey = key(false);
    if (!userKey)
        return pestd::make_unexpected(userKey.unwrap_error_as());

    const QByteArrayView cipherText
        = protectedBytes.sliced(1 + kNonceSize, protectedBytes.size() - 1 - kNonceSize - kTagSize);
    QByteArray tag = protectedBytes.last(kTagSize).toByteArray();
    QByteArray plain(cipherText.size(), Qt::Uninitialized);
    if (!runAesGcm(GcmDirection::Open, userKey.unwrap_as(), asBytes(protectedBytes) + 1, context,
                   cipherText, asBytes(plain), asBytes(tag))) {
        OPENSSL_cleanse(plain.data(), static_cast<size_t>(plain.size()));
        return pestd::make_unexpected(
            QStringLiteral("the protected value does not open with this user's key"));
    }
    return plain;
}

std::shared_ptr<ISecretProtection> defaultSecretProtection()
{
    static const std::shared_ptr<ISecretProtection> protection
        = std::make_shared<KeychainSecretProtection>();
    return protection;
}

bool isProtectedForm(const QString &stored)
{
    return stored.startsWith(kStoredMark);
}

pestd::expected<QString, QString> protectForStore(ISecretProtection &protection,
                                                  const QString &secret, QAnyStringView context)
{
    const auto sealed = protection.protect(secret.toUtf8(), context.toString().toUtf8());
    if (!sealed)
        return pestd::make_unexpected(sealed.unwrap_error_as());
    return kStoredMark + QString::fromLatin1(sealed.unwrap_as().toBase64());
}

pestd::expected<QString, QString> revealFromStore(ISecretProtection &protection,
                                                  const QString &stored, QAnyStringView context)
{
    if (!isProtectedForm(stored))
        return stored;
    const auto decoded
        = QByteArray::fromBase64Encoding(QStringView(stored).sliced(kStoredMark.size()).toLatin1(),
                                         QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return pestd::make_unexpected(QStringLiteral("not a protected value"));
    const auto opened = protection.unprotect(*decoded, context.toString().toUtf8());
    if (!opened)
        return pestd::make_unexpected(opened.unwrap_error_as());
    return QString::fromUtf8(opened.unwrap_as());
}

} // namespace pefm::libs::settings
