// Input flavour, keyboard-accessory locale and the handwriting languages.

#include "settings/settings.h"

#include "settings-logging.h"
#include "settings/languagemodels.h"

#include <filesystem/file-system.h>
#include <shared/log.h>

#include <QGuiApplication>

namespace {

constexpr QLatin1StringView kLegacyHandwritingLanguageKey("LanguageHWR");
constexpr QLatin1StringView kHandwritingLanguageKey("HandwritingConversion/Language");

QString inputFlavorName(Settings::InputFlavorType flavor)
{
    switch (flavor) {
    case Settings::InputFlavorType::Windows:
        return QStringLiteral("Windows");
    case Settings::InputFlavorType::Apple:
        return QStringLiteral("Apple");
    }
    return QString();
}

} // namespace

Settings::InputFlavorType Settings::inputFlavor() const
{
    const QString text = getValue(InputFlavor).toString();
    if (text == u"Windows")
        return InputFlavorType::Windows;
    if (text == u"Apple")
        return InputFlavorType::Apple;
    LOG_WARNING(lcSettings, "unknown inputFlavor {}", text);
    return InputFlavorType::Windows;
}

void Settings::setInputFlavor(InputFlavorType flavor)
{
    if (!setValue(InputFlavor, inputFlavorName(flavor)))
        return;
    updateInputFlavorQPA(flavor);
    Q_EMIT inputFlavorChanged(flavor);
}

void updateInputFlavorQPA(Settings::InputFlavorType flavor)
{
    QByteArray function;
    switch (flavor) {
    case Settings::InputFlavorType::Windows:
        function = "qz_setInputFlavorWindows";
        break;
    case Settings::InputFlavorType::Apple:
        function = "qz_setInputFlavorApple";
        break;
    }
    // Only a platform plug-in of our own knows these; the stock ones never do.
    const QFunctionPointer setFlavor
        = function.isEmpty() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        ? nullptr
        : QGuiApplication::platformFunction(function);
    if (!setFlavor) {
        LOG_WARNING(lcSettings,
                    "can't tell QPA plugin about selected input flavor, shortcuts won't change");
        return;
    }
    setFlavor();
}

QString Settings::inputLocale() const
{
    return read<QString>(InputLocale);
}

void Settings::setInputLocale(const QString &locale)
{
    const QString validated = PlanketteLanguageModel().validateInputLocale(locale);
    if (setValue(InputLocale, validated))
        Q_EMIT inputLocaleChanged(validated);
}

QString Settings::readFileLocale()
{
    // Only the tablet has this file; the file system logs why a read failed.
    const QByteArray bytes = FileSystem::instance().readFile(
        QStringLiteral("/sys/pogo/status/lang"), 10 * 1024 * 1024);
    const QString locale = QString::fromLatin1(bytes).trimmed();
    return locale.isEmpty() ? QStringLiteral("NO") : locale;
}

QString Settings::fileLocaleToInputLocale(const QString &fileLocale)
{
    return PlanketteLanguageModel().getInputLocaleFromFileLocale(fileLocale);
}

QString Settings::handwritingConversionLanguage() const
{
    const QString stored = storage().contains(kLegacyHandwritingLanguageKey)
        ? storage().value(kLegacyHandwritingLanguageKey).toString()
        : storage().value(kHandwritingLanguageKey).toString();
    HandwritingLanguageModel model;
    return model.validCode(stored) ? stored : model.defaultCode();
}

void Settings::setHandwritingConversionLanguage(const QString &language)
{
    if (!storage().isWritable()) {
        LOG_WARNING(lcSettings, "Settings are not writable!");
        return;
    }
    const QString before = handwritingConversionLanguage();
    HandwritingLanguageModel model;
    // The old key would shadow the new one on every later read.
    storage().remove(kLegacyHandwritingLanguageKey);
    writeDirect(kHandwritingLanguageKey, model.validCode(language) ? language : model.defaultCode(),
                false);
    const QString after = handwritingConversionLanguage();
    if (after != before)
        Q_EMIT handwritingConversionLanguageChanged(after);
}

QString Settings::handwritingSearchLanguage() const
{
    // Follows the conversion language until a search language of its own is stored.
    return getString(HandwritingSearchLanguage, handwritingConversionLanguage());
}

void Settings::setHandwritingSearchLanguage(const QString &language)
{
    HandwritingLanguageModel model;
    const QString code = model.validCode(language) ? language : model.defaultCode();
    // Compared with what is stored, not with the key's default: a choice of "en_US" while
    // the search language still follows another conversion language must be kept.
    if (!storage().isWritable()) {
        LOG_WARNING(lcSettings, "Settings are not writable!");
        return;
    }
    const QVariant stored = storage().value(keyName(HandwritingSearchLanguage));
    if (stored.isValid() && stored.toString() == code)
        return;
    if (writeKey(HandwritingSearchLanguage, code))
        Q_EMIT handwritingSearchLanguageChanged(code);
}
