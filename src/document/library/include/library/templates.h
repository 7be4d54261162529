#pragma once

// The catalogue of page templates: the built-in ones listed in "templates.json" beside their
// files, kept in one ordered list that the template chooser lists by category and
// orientation, and that the document workers ask, from their own threads, where a page's
// template lives. The recently chosen templates live in the settings store.

#include "entryfile/entry-id.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QSizeF>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "pestd/expected.h"

class Entry;
class QSettings;

namespace pefm::libs::library {

struct TemplateInfo
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString filename MEMBER filename)
    Q_PROPERTY(QString iconCode MEMBER iconCode)
    Q_PROPERTY(QUrl iconUrl MEMBER iconUrl)
    Q_PROPERTY(bool landscape MEMBER landscape)
    Q_PROPERTY(bool customTemplate READ isCustomTemplate)
    Q_PROPERTY(bool isNew MEMBER isNew)
    Q_PROPERTY(QStringList categories MEMBER categories)

public:
    // Fields of a "templates.json" element; the url is left to the caller.
    static TemplateInfo fromJson(const QJsonObject &object);
    // The layout of the recent list of earlier versions.
    static TemplateInfo fromVariantMap(const QVariantMap &map);

    bool isCustomTemplate() const { return !customTemplateId.isEmpty(); }
    // Whether the template may be used on the screen of that paper size.
    Q_INVOKABLE bool isSupportingPaperSize(QSizeF paperSize) const;

    QString name;
    QString iconCode;
    QUrl iconUrl;
    QStringList categories;
    bool landscape = false;
    // Identity: the built-in file's base name, or a custom template's id with ":l" or ":p".
    QString filename;
    QUrl url;
    QStringList supportedScreens;
    entry::Id customTemplateId;
    bool isNew = false;
    bool hidden = false;
};

struct TemplateLocation
{
    QString filename;
    QString path;
    bool landscape = false;
    entry::Id customTemplateId;
};

struct RecentTemplate
{
    QString filename;
    bool landscape = false;
    qint64 timestamp = 0;
};

class Templates : public QObject
{
    Q_OBJECT

public:
    Templates(const QString &builtinFolder, const QString &customFolder,
              const QString &importFolder, QObject *parent = nullptr);
    ~Templates() override;

    Q_INVOKABLE QList<pefm::libs::library::TemplateInfo> list() const;
    Q_INVOKABLE QList<pefm::libs::library::TemplateInfo> listForCategory(const QString &category,
                                                                         bool landscape) const;
    QList<TemplateInfo> listForCategory(const QString &category) const
    {
        return listForCategory(category, false);
    }
    Q_INVOKABLE QStringList categories() const;

    Q_INVOKABLE void setRecentTemplate(const pefm::libs::library::TemplateInfo &aTemplate);
    Q_INVOKABLE QList<pefm::libs::library::TemplateInfo> recentTemplates(int count) const;
    QList<TemplateInfo> recentTemplates() const { return recentTemplates(4); }
    static std::vector<RecentTemplate> readRecentFromSettings(QSettings &settings);

    bool appendTemplate(const QJsonValue &value, std::optional<QString> filePath = {});
    static bool checkTemplateKeys(const QJsonObject &object, bool zipped);
    // Any thread. With an orientation, the entry of that orientation; without, the first
    // entry of that filename in catalogue order.
    TemplateLocation templateLocation(const QString &filename,
                                      std::optional<bool> landscape = {}) const;

    virtual QString currentScreenName() const { return QStringLiteral("qzB"); }

    // Custom templates join and leave with the library's entries.
    void addCustomTemplate(const std::shared_ptr<Entry> &entry);
    void removeCustomTemplate(const std::shared_ptr<Entry> &entry);
    void updateCustomTemplate(const entry::Id &id);
    Q_INVOKABLE void clearNewflag(const QStringList &customTemplateIds);
    // Moves a custom template to the trash; its entries stay listed as hidden.
    Q_INVOKABLE void deleteTemplate(const pefm::libs::library::TemplateInfo &aTemplate);
    // The document workers' reader of a custom template's content, any thread; empty when
    // no custom template has the id. It keeps neither the template nor the catalogue alive.
    std::function<QByteArray()> getCustomTemplateFunction(const QString &id) const;
    static pestd::expected<std::vector<TemplateInfo>, std::string>
    templateInfosFromCustomTemplate(const std::shared_ptr<class CustomTemplate> &customTemplate);
    std::shared_ptr<class CustomTemplate> findCustomTemplate(const QString &id) const;

    // Whether a comes before b in the catalogue, for entries that are not both new custom
    // templates (those are ordered by creation time).
    static bool catalogueOrder(const TemplateInfo &a, const TemplateInfo &b);

    // Zipped templates of the custom folder, imported again at every start.
    void zippedTemplatesInit();
    void importZippedTemplates(const QStringList &paths);
    bool importZippedTemplate(const QString &path);
    static bool unzipTemplate(const QString &path, const QString &targetFolder);
    void writeImportIndex();

Q_SIGNALS:
    void templatesAdded();
    void templatesRemoved();

private:
    void loadBuiltinTemplates();
    // Under the mutex.
    bool orderedBefore(const TemplateInfo &a, const TemplateInfo &b) const;
    void sortTemplates();
    void insertSorted(TemplateInfo info);

    QString m_builtinFolder;
    QString m_customFolder;
    QString m_importFolder;

    mutable std::mutex m_mutex;
    std::vector<TemplateInfo> m_templates;
    std::unordered_map<QString, std::shared_ptr<class CustomTemplate>> m_customTemplates;
    // Keyed by filename and orientation, and dropped on every change of the catalogue, so an
    // answer never outlives the entry it names or the absence of one.
    struct CachedLocation
    {
        QString filename;
        std::optional<bool> landscape;
        TemplateLocation location;
    };
    mutable std::optional<CachedLocation> m_locationCache;
};

} // namespace pefm::libs::library

Q_DECLARE_METATYPE(pefm::libs::library::TemplateInfo)
