#include "settings/languagemodels.h"

#include "settings-logging.h"

#include <shared/log.h>

#include <QHash>
#include <QMetaEnum>

namespace pefm::libs::settings {

LanguageListModel::LanguageListModel(std::initializer_list<Row> rows, QString defaultCode,
                                     QObject *parent)
    : QObject(parent), m_languages(rows), m_defaultCode(std::move(defaultCode))
{
    for (const Row &row : std::as_const(m_languages))
        m_languageNames.append(row.second);
}

bool LanguageListModel::validCode(const QString &code) const
{
    return std::any_of(m_languages.cbegin(), m_languages.cend(),
                       [&](const Row &row) { return row.first == code; });
}

QString LanguageListModel::languageCode(const QString &languageName)
{
    for (const Row &row : std::as_const(m_languages)) {
        if (row.second == languageName)
            return row.first;
    }
    return m_defaultCode;
}

QString LanguageListModel::language(const QString &code)
{
    for (const Row &row : std::as_const(m_languages)) {
        if (row.first == code)
            return row.second;
    }
    for (const Row &row : std::as_const(m_languages)) {
        if (row.first == m_defaultCode)
            return row.second;
    }
    return QString();
}

} // namespace pefm::libs::settings

HandwritingLanguageModel::HandwritingLanguageModel(QObject *parent)
    : LanguageListModel(
        {{"eu_ES", "Basque"},       {"bg_BG", "Bulgarian"},    {"ca_ES", "Catalan"},
         {"hr_HR", "Croatian"},     {"cs_CZ", "Czech"},        {"da_DK", "Danish"},
         {"nl_BE", "Dutch (BE)"},   {"nl_NL", "Dutch (NL)"},   {"en_CA", "English (CA)"},
         {"en_GB", "English (UK)"}, {"en_US", "English (US)"}, {"et_EE", "Estonian"},
         {"fi_FI", "Finnish"},      {"fr_CA", "French (CA)"},  {"fr_FR", "French (FR)"},
         {"gl_ES", "Galician"},     {"de_AT", "German (AT)"},  {"de_DE", "German (DE)"},
         {"el_GR", "Greek"},        {"hu_HU", "Hungarian"},    {"is_IS", "Icelandic"},
         {"ga_IE", "Irish"},        {"it_IT", "Italian"},      {"lv_LV", "Latvian"},
         {"lt_LT", "Lithuanian"},   {"no_NO", "Norwegian"},    {"pl_PL", "Polish"},
         {"pt_PT", "Portuguese"},   {"ro_RO", "Romanian"},     {"sk_SK", "Slovak"},
         {"sl_SI", "Slovenian"},    {"es_ES", "Spanish"},      {"sv_SE", "Swedish"}},
        QStringLiteral("en_US"), parent)
{ }

QString HandwritingLanguageModel::languageWithRegion(const QString &code)
{
    const QHash<QString, QString> regional = {
        {"nl_BE", "Flemish"},          {"nl_NL", "Dutch"},
        {"en_CA", "Canadian English"}, {"en_GB", "British English"},
        {"en_US", "American English"}, {"fr_CA", "Canadian French"},
        {"fr_FR", "French"},           {"de_AT", "Austrian German"},
        {"de_DE", "German"},
    };
    const auto found = regional.constFind(code);
    return found != regional.cend() ? *found : language(code);
}

PlanketteLanguageModel::PlanketteLanguageModel(QObject *parent)
    // "no_DK" and "no_SV" are the accessory's own codes for the Danish and Swedish layouts.
    : LanguageListModel({{"no_DK", "Danish"},
                         {"en_UK", "English (UK)"},
                         {"en_US", "English (US)"},
                         {"fi_FI", "Finnish"},
                         {"fr_FR", "French"},
                         {"de_DE", "German"},
                         {"no_NO", "Norwegian"},
                         {"es_ES", "Spanish"},
                         {"no_SV", "Swedish"}},
                        QStringLiteral("en_UK"), parent),
      m_fileLocales({{"DE", "de_DE"},
                     {"ES", "es_ES"},
                     {"FR", "fr_FR"},
                     {"NO", "no_NO"},
                     {"UK", "en_UK"},
                     {"US", "en_US"}}),
      m_shortcutKeys({{"no_DK", {Qt::Key_Plus, Qt::Key_Minus}},
                      {"fi_FI", {Qt::Key_Plus, Qt::Key_Minus}},
                      {"de_DE", {Qt::Key_Plus, Qt::Key_Minus}},
                      {"en_UK", {Qt::Key_Equal, Qt::Key_Minus}},
                      {"en_US", {Qt::Key_Equal, Qt::Key_Minus}},
                      {"fr_FR", {Qt::Key_Equal, Qt::Key_6}},
                      {"it_IT", {Qt::Key_Plus, Qt::Key_Minus}},
                      {"no_NO", {Qt::Key_Plus, Qt::Key_Minus}},
                      {"es_ES", {Qt::Key_Dead_Grave, Qt::Key_Minus}},
                      {"no_SV", {Qt::Key_Plus, Qt::Key_Minus}}})
{ }

QString PlanketteLanguageModel::getInputLocaleFromFileLocale(const QString &fileLocale)
{
    for (const auto &row : std::as_const(m_fileLocales)) {
        if (row.first == fileLocale)
            return row.second;
    }
    return defaultCode();
}

QString PlanketteLanguageModel::validateInputLocale(const QString &fileLocale)
{
    if (fileLocale.contains(u'_'))
        return fileLocale;
    return getInputLocaleFromFileLocale(fileLocale);
}

int PlanketteLanguageModel::shortcutKey(QKeySequence::StandardKey key,
                                        const QString &languageCode) const
{
    auto row = m_shortcutKeys.constFind(languageCode);
    if (row == m_shortcutKeys.cend())
        row = m_shortcutKeys.constFind(QStringLiteral("en_US"));
    switch (key) {
    case QKeySequence::ZoomIn:
        return row->first;
    case QKeySequence::ZoomOut:
        return row->second;
    default:
        break;
    }
    const char *name = QMetaEnum::fromType<QKeySequence::StandardKey>().valueToKey(key);
    LOG_WARNING(pefm::libs::settings::lcDefault, "Unsupported shortcut key {}",
                name ? name : "(unknown)");
    return Qt::Key_unknown;
}
