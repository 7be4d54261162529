#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace pefm::libs::settings {

// A fixed table of (code, name) rows and the look-ups QML calls on it.
class LanguageListModel : public QObject
{
    Q_OBJECT

public:
    using Row = QPair<QString, QString>;

public Q_SLOTS:
    bool validCode(const QString &code) const;
    QString defaultCode() const { return m_defaultCode; }
    QStringList languageNames() { return m_languageNames; }
    // The code of a name; the default code when no row has that name.
    QString languageCode(const QString &languageName);
    // The name of a code; the default code's name when no row has that code.
    QString language(const QString &code);
    int getLanguageNameIndex(const QString &languageName)
    {
        return static_cast<int>(m_languageNames.indexOf(languageName));
    }

protected:
    LanguageListModel(std::initializer_list<Row> rows, QString defaultCode, QObject *parent);

private:
    QStringList m_languageNames;
    QList<Row> m_languages;
    QString m_defaultCode;
};

} // namespace pefm::libs::settings

// The languages of handwriting conversion.
class HandwritingLanguageModel : public pefm::libs::settings::LanguageListModel
{
    Q_OBJECT

public:
    explicit HandwritingLanguageModel(QObject *parent = nullptr);

public Q_SLOTS:
    // "American English" rather than "English (US)", for the few codes that have such a name.
    QString languageWithRegion(const QString &code);
};

// The keyboard layouts of the keyboard accessory, the accessory's reported locales and the
// zoom keys of each layout.
class PlanketteLanguageModel : public pefm::libs::settings::LanguageListModel
{
    Q_OBJECT

public:
    explicit PlanketteLanguageModel(QObject *parent = nullptr);

public Q_SLOTS:
    QString getInputLocaleFromFileLocale(const QString &fileLocale);
    // An input locale ("en_UK") is kept; a reported file locale ("UK") is mapped.
    QString validateInputLocale(const QString &fileLocale);
    int shortcutKey(QKeySequence::StandardKey key, const QString &languageCode) const;

private:
    QList<QPair<QString, QString>> m_fileLocales;
    QHash<QString, QPair<int, int>> m_shortcutKeys;
};
