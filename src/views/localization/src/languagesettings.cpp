#include "localization/languagesettings.h"

#include "shared/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

Q_LOGGING_CATEGORY(lcLanguage, "qz.localization.language", QtInfoMsg)

namespace pefm::libs::localization {

namespace {

const QStringList &offeredLanguageCodes()
{
    static const QStringList codes
        = {QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("es")};
    return codes;
}

} // namespace

LanguageSettings::LanguageSettings(const QString &languageCode, QObject *parent)
    : LanguageSettings(languageCode, defaultSearchDirectories(), parent)
{ }

LanguageSettings::LanguageSettings(const QString &languageCode, QStringList searchDirectories,
                                   QObject *parent)
    : QObject(parent),
      m_availableLanguageCodes(offeredLanguageCodes()),
      m_translator(std::make_unique<QTranslator>()),
      m_searchDirectories(std::move(searchDirectories))
{
    if (!setLanguageCode(languageCode))
        setLanguageCode(QStringLiteral("en"));
}

LanguageSettings::~LanguageSettings() = default;

QString LanguageSettings::preferredLanguageCode(const QStringList &uiLanguages)
{
    for (const QString &name : uiLanguages) {
        const QString code = QLocale::languageToCode(QLocale(name).language());
        if (offeredLanguageCodes().contains(code))
            return code;
    }
    return QString();
}

QString LanguageSettings::systemLanguageCode()
{
    const QString code = preferredLanguageCode(QLocale::system().uiLanguages());
    return code.isEmpty() ? QLocale::languageToCode(QLocale::system().language()) : code;
}

QStringList LanguageSettings::defaultSearchDirectories()
{
    // The first is where the tablet installs catalogues; desktops skip it silently.
    return {QStringLiteral("/usr/share/corvantine/pelloma/translations"),
            QStringLiteral(":/i18n/translations")};
}

namespace {

// Each catalogue installed sends the application a language change, before any text is
// looked up in it: the owner's are taken out again at once.
class CatalogueGuard : public QObject
{
public:
    explicit CatalogueGuard(QObject *owner) : m_owner(owner) { }

    void removeOwnersCatalogues() const
    {
        for (QTranslator *translator :
             m_owner->findChildren<QTranslator *>(Qt::FindDirectChildrenOnly))
            QCoreApplication::removeTranslator(translator);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::LanguageChange)
            removeOwnersCatalogues();
        return false;
    }

private:
    QObject *m_owner;
};

} // namespace

void LanguageSettings::keepOutCataloguesOf(QObject *owner, const std::function<void()> &load)
{
    CatalogueGuard guard(owner);
    QCoreApplication::instance()->installEventFilter(&guard);
    load();
    QCoreApplication::instance()->removeEventFilter(&guard);
    guard.removeOwnersCatalogues();
}

bool LanguageSettings::setLanguageCode(const QString &code)
{
    if (code == m_languageCode)
        return true;
    if (!installTranslator(code))
        return false;
    m_languageCode = code;
    // Dates, times and numbers in the chosen language too, in C++ and in QML (whose
    // Qt.locale() and Date's locale strings read the default): the system's own formats
    // where it speaks that language, else the language's usual ones.
    const QLocale language(code);
    const QLocale system = QLocale::system();
    QLocale::setDefault(system.language() == language.language() ? system : language);
    LOG_INFO(lcLanguage, "Activated translation: {}", code);
    Q_EMIT languageCodeChanged();
    return true;
}

bool LanguageSettings::installTranslator(const QString &code)
{
    for (const QString &directory : m_searchDirectories) {
        std::unique_ptr<QTranslator> translator = translatorFromDirectory(directory, code);
        if (!translator)
            continue;
        // The new catalogue goes in before the old one comes out: when the application
        // refuses it, the old one is still installed and the interface keeps its language.
        if (!QCoreApplication::installTranslator(translator.get())) {
            LOG_WARNING(lcLanguage,
                        "Failed to install translator, even though translation file for '{}' "
                        "was found in '{}'. Check if translation file contains at least one "
                        "translation target that is not of 'type=\"unfinished\" or "
                        "'type=\"vanished\"!",
                        code, directory);
            return false;
        }
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator = std::move(translator);
        installCompanionTranslators(code);
        return true;
    }
    LOG_INFO(lcLanguage, "Translation '{}' not found in '[{}]' does not exist.", code,
             m_searchDirectories.join(QStringLiteral(", ")));
    return false;
}

void LanguageSettings::installCompanionTranslators(const QString &code)
{
    // The support library's texts (the relative times) have catalogues of their own beside
    // the program's; Qt's own texts (its dialogs' buttons, the file dialogs) come from the
    // system's catalogues of Qt. Where one lacks the language, its texts stay in English.
    const std::pair<QString, QStringList> catalogues[] = {
        {QStringLiteral("shared"), m_searchDirectories},
        {QStringLiteral("qt"), {QLibraryInfo::path(QLibraryInfo::TranslationsPath)}},
    };
    for (const std::unique_ptr<QTranslator> &translator : m_companionTranslators)
        QCoreApplication::removeTranslator(translator.get());
    m_companionTranslators.clear();
    for (const auto &[name, directories] : catalogues) {
        for (const QString &directory : directories) {
            auto translator = std::make_unique<QTranslator>();
            if (!QDir(directory).exists()
                || !translator->load(QLocale(code), name, QStringLiteral("_"), directory))
                continue;
            QCoreApplication::installTranslator(translator.get());
            m_companionTranslators.push_back(std::move(translator));
            break;
        }
    }
}

std::unique_ptr<QTranslator> LanguageSettings::translatorFromDirectory(const QString &directory,
                                                                       const QString &code) const
{
    if (!QDir(directory).exists())
        return nullptr;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(code), QStringLiteral("Corvantine"), QStringLiteral("_"),
                          directory)) {
        LOG_WARNING(lcLanguage, "Failed to load translation for language: {} from: '{}'", code,
                    directory);
        return nullptr;
    }
    return translator;
}

QString LanguageSettings::nativeLanguageName(const QString &code) const
{
    const QString name = QLocale(code).nativeLanguageName();
    if (name.isEmpty())
        return tr("Other (%1)").arg(code);
    return name.left(1).toUpper() + name.mid(1);
}

QString LanguageSettings::languageName(const QString &code) const
{
    const QString name = QLocale::languageToString(QLocale(code).language());
    if (name.isEmpty())
        return code;
    if (name == QLatin1String("Norwegian Bokmal") || name == QStringLiteral("Norwegian Bokmål"))
        return QStringLiteral("Norwegian");
    return name;
}

QString LanguageSettings::getLanguageDisplayName(const QString &languageCode) const
{
    if (languageCode == QLatin1String("en"))
        return QStringLiteral("English");
    if (languageCode == QLatin1String("es"))
        return nativeLanguageName(QStringLiteral("es_US"));
    return nativeLanguageName(languageCode);
}

} // namespace pefm::libs::localization
