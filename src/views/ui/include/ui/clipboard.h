/*
 * Holds two separate contents, scene items and page text, and a tag for the kind copied last, all
 * offered to QML as properties with change signals. Text from other applications enters through
 * takeOver, and the owned ClipboardHtml converts between page text and HTML. Reading the text may
 * first update it, so that getter is not const, unlike the one for the items.
 */
#pragma once

// The program's clipboard for the document editor: the scene items copied last and the page
// text copied last, the text side kept in step with the system clipboard.

#include "scene/text/sceneclipboardtext.h"
#include "ui/clipboardhtml.h"

#include <QList>
#include <QObject>

#include <memory>

class QMimeData;
class SceneItem;

class Clipboard : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasItems READ hasItems NOTIFY itemsChanged)
    Q_PROPERTY(QList<std::shared_ptr<SceneItem>> items READ items WRITE setItems RESET clearItems
                   NOTIFY itemsChanged)
    Q_PROPERTY(bool hasText READ hasText NOTIFY textChanged)
    Q_PROPERTY(SceneClipboardText text READ text WRITE setText RESET resetText NOTIFY textChanged)
    Q_PROPERTY(LastCopy lastCopiedType READ lastCopiedType WRITE setLastCopiedType NOTIFY
                   lastCopiedTypeChanged)
    Q_PROPERTY(bool imagePastingEnabled READ imagePastingEnabled WRITE setImagePastingEnabled NOTIFY
                   imagePastingEnabledChanged)

public:
    enum LastCopy { Text = 0, Items = 1 };
    Q_ENUM(LastCopy)
    enum Action { None = 0, Copy = 1, Cut = 2, Move = 3 };
    Q_ENUM(Action)

    explicit Clipboard(std::unique_ptr<ClipboardHtml> html = std::make_unique<ClipboardHtml>(),
                       QObject *parent = nullptr);
    ~Clipboard() override;

    bool hasItems() const { return !m_items.isEmpty(); }
    // The list is a copy but its pointers are shared: changing an item reached through it changes
    // the clipboard's item too.
    QList<std::shared_ptr<SceneItem>> items() const { return m_items; }
    void setItems(const QList<std::shared_ptr<SceneItem>> &items);
    void clearItems();

    bool hasText() const;
    // With synchronisation on, first takes over what another application copied.
    SceneClipboardText text();
    void setText(const SceneClipboardText &text);
    void resetText();

    LastCopy lastCopiedType() const { return m_lastCopiedType; }
    void setLastCopiedType(LastCopy type);
    bool imagePastingEnabled() const { return m_imagePastingEnabled; }
    void setImagePastingEnabled(bool enabled);
    void setSystemClipboardSyncEnabled(bool enabled);

    // Being const, this cannot go through text(), which may take over foreign data first.
    Q_INVOKABLE QString textString() const;
    Q_INVOKABLE void setTextFromString(const QString &string);

    static bool isEmpty(const SceneClipboardText &text);
    // Reads what another application put on the system clipboard into the text side.
    void takeOver(const QMimeData &mime);

public Q_SLOTS:
    void systemClipboardDataChanged();

Q_SIGNALS:
    void itemsChanged();
    void textChanged();
    void lastCopiedTypeChanged();
    void imagePastingEnabledChanged();

private:
    void transferDataFromSystemClipboard();
    QImage findImage(const QMimeData &mime, bool &fromFile, bool &fromHtml) const;

    std::unique_ptr<ClipboardHtml> m_html;
    QList<std::shared_ptr<SceneItem>> m_items;
    SceneClipboardText m_text;
    // Both switches default to off; their setters turn them on.
    bool m_systemSync = false;
    bool m_imagePastingEnabled = false;
    // Text is also the value before anything has been copied, so the tag alone does not prove
    // there is content; hasText() and hasItems() tell that.
    LastCopy m_lastCopiedType = Text;
    // Kept so that the connection can be cut again; a default-constructed handle stands for no
    // connection.
    QMetaObject::Connection m_systemConnection;
};
