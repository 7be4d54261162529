#pragma once

// Page templates: the JSON files that draw a page's background (ruled lines, grids,
// planners). A template is parsed once for the size of the page it is drawn for, every
// number of the file evaluated then, into a small read-only tree of groups, paths and
// texts; groups lay out cells and may repeat them, endlessly in some directions, which
// costs nothing until painted: painting touches only the cells the painted area meets.
//
// Templates come from users and from sync, so the parser bounds what a file can ask for:
// nesting, the number of items and path points, repeated cells and their size; a refused
// template gives an error text and the page shows no template. Painting stops after a
// fixed amount of work per call.
//
// Trees are shared between pages through one process-wide cache and painted from several
// threads at once; they never change after the parse.

#include "scene/templates/scenetemplateinfo.h"

#include <QByteArray>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QJsonObject;
class QJsonValue;
class QPainter;

namespace scene::templates {

// What a template is parsed for.
struct PageMetrics
{
    QSizeF templateSize;
    // In coordinates whose x = 0 lies at the template's horizontal middle.
    QRectF paperRect;
    double physicalDpi = 0;

    // Each of the seven numbers equal up to a relative 1e-12.
    bool operator==(const PageMetrics &other) const;
};

struct PaintContext
{
    QPainter *painter = nullptr;
    // The part of the current item's coordinates that needs painting.
    QRectF visibleRect;
    bool dotted = false;
    bool faint = false;
    // Cells entered and items drawn left in this paint; painting stops at 0.
    std::int64_t budget = 250000;
};

class Item
{
public:
    virtual ~Item() = default;
    virtual void paint(PaintContext &context) const = 0;

    QString id;
    bool visible = true;
};

using ItemPtr = std::shared_ptr<const Item>;

struct Repeat
{
    static constexpr std::int32_t Infinite = -1;
    static constexpr std::int32_t Up = -2;
    static constexpr std::int32_t Down = -3;
    static constexpr std::int32_t Left = -4;
    static constexpr std::int32_t Right = -5;

    std::int32_t columns = 0;
    std::int32_t rows = 0;
    bool enabled = false;
};

class Group : public Item
{
public:
    void paint(PaintContext &context) const override;

    QRectF bounds;
    std::vector<ItemPtr> children;
    Repeat repeat;
};

class Path : public Item
{
public:
    void paint(PaintContext &context) const override;

    QPainterPath path;
    float strokeWidth = 0;
    std::uint32_t strokeColor = 0xFF000000;
    std::uint32_t fillColor = 0;
    bool antialiasing = true;
};

class Text : public Item
{
public:
    void paint(PaintContext &context) const override;

    double x = 0;
    double y = 0;
    QString text;
    std::int32_t fontSize = 0;
    bool bold = false;
    bool italic = false;
    std::uint32_t color = 0xFF000000;
    double rotation = 0;
};

class Root : public Item
{
public:
    void paint(PaintContext &context) const override;

    std::vector<ItemPtr> children;
    QSizeF templateSize;

private:
    mutable std::atomic<bool> m_budgetWarned {false};
};

class Scope;

class Parser
{
public:
    explicit Parser(PageMetrics metrics);
    ~Parser();
    Parser(const Parser &) = delete;
    Parser &operator=(const Parser &) = delete;

    bool parse(const QByteArray &bytes);
    std::shared_ptr<const Root> root() const { return m_root; }
    // "error: <message>" and the items that failed, outermost first; empty without a
    // message.
    QString errorText() const;

private:
    struct Parsed;
    struct Trail
    {
        QString id;
        QString type;
    };

    // A JSON number, or a string evaluated as an expression in the current scope.
    std::optional<double> numericValue(const QJsonValue &value);
    bool parseConstants(const QJsonObject &document);
    Parsed parseItem(const QJsonObject &object, int depth);
    Parsed parseGroup(const QJsonObject &object, int depth);
    Parsed parsePath(const QJsonObject &object);
    Parsed parseText(const QJsonObject &object);
    bool readVisible(const QJsonObject &object, Item &item);
    bool fail(const QString &message);

    PageMetrics m_metrics;
    std::unique_ptr<Scope> m_scope;
    QString m_error;
    std::vector<Trail> m_trail;
    std::shared_ptr<const Root> m_root;
    int m_items = 0;
    qsizetype m_pathElements = 0;
    // Finite cells of the groups around the one being parsed, multiplied.
    double m_enclosingCells = 1;
};

// The file's bytes; empty when it cannot be read or is larger than a template can be.
QByteArray readTemplateFile(const QString &path);

class TemplateCache
{
public:
    static TemplateCache &instance();

    // Null when the template cannot be read or parsed. A file or content that changed
    // since it was cached is parsed again.
    std::shared_ptr<const Root> root(const SceneTemplateInfo &info, const PageMetrics &metrics);

    static constexpr int capacity = 3;

private:
    friend std::shared_ptr<const Root> parseTemplate(TemplateCache &cache,
                                                     const SceneTemplateInfo &info,
                                                     const PageMetrics &metrics,
                                                     const QByteArray &bytes);
    struct Entry
    {
        QString name;
        QString templatePath;
        PageMetrics metrics;
        QByteArray bytes;
        std::shared_ptr<const Root> root;
    };

    std::mutex m_mutex;
    QList<Entry> m_entries;
};

// Parses bytes and keeps a success in the cache (whose mutex the caller holds); logs a
// failure.
std::shared_ptr<const Root> parseTemplate(TemplateCache &cache, const SceneTemplateInfo &info,
                                          const PageMetrics &metrics, const QByteArray &bytes);

} // namespace scene::templates
