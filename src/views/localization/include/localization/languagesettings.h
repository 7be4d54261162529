#pragma once

// Chooses the language of the user interface: finds the catalogue for a language code,
// installs it into the application and remembers the active code.

#include <QObject>
#include <QQmlEngine>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QTranslator;

namespace pefm::libs::localization {

class LanguageSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("LanguageSettings must be instantiated by the native side")
    Q_PROPERTY(QStringList availableLanguageCodes READ availableLanguageCodes CONSTANT)
    Q_PROPERTY(
        QString languageCode READ languageCode WRITE setLanguageCode NOTIFY languageCodeChanged)

public:
    explicit LanguageSettings(const QString &languageCode = QStringLiteral("en"),
                              QObject *parent = nullptr);
    // Tests search their own folders instead of the installed ones.
    LanguageSettings(const QString &languageCode, QStringList searchDirectories,
                     QObject *parent = nullptr);
    ~LanguageSettings() override;

    static QStringList defaultSearchDirectories();
    // Runs `load` and keeps out of the application every catalogue that `owner` installs
    // meanwhile as its child: a QML application engine installs Qt's catalogue of the
    // system's language as its first load starts, which would give Qt's own texts (the
    // dialogs' buttons, made during the load) that language whatever the program shows.
    static void keepOutCataloguesOf(QObject *owner, const std::function<void()> &load);
    // The first offered language of a list of the system's interface languages (most wanted
    // first, as QLocale::uiLanguages gives them); empty when none is offered.
    static QString preferredLanguageCode(const QStringList &uiLanguages);
    // The system's first offered interface language, else the system locale's language.
    static QString systemLanguageCode();

    QStringList availableLanguageCodes() const { return m_availableLanguageCodes; }
    QString languageCode() const { return m_languageCode; }
    // False when the code could not be activated; the previous catalogue then stays
    // installed and active.
    bool setLanguageCode(const QString &code);

    Q_INVOKABLE QString nativeLanguageName(const QString &code) const;
    Q_INVOKABLE QString languageName(const QString &code) const;
    Q_INVOKABLE QString getLanguageDisplayName(const QString &languageCode) const;

Q_SIGNALS:
    void languageCodeChanged();

private:
    bool installTranslator(const QString &code);
    void installCompanionTranslators(const QString &code);
    std::unique_ptr<QTranslator> translatorFromDirectory(const QString &directory,
                                                         const QString &code) const;

    QStringList m_availableLanguageCodes;
    QString m_languageCode;
    std::unique_ptr<QTranslator> m_translator;
    std::vector<std::unique_ptr<QTranslator>> m_companionTranslators;
    QStringList m_searchDirectories;
};

} // namespace pefm::libs::localization
