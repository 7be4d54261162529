#pragma once

// The text layout one EPUB document is laid out with (text scale, line height, margins, font,
// alignment) and the text direction of its language, for a reading view; changing it goes
// through the document controller, after which the document stores the layout and lays the
// book out again. This object only asks and listens.

#include "epubsettings/epubsettings.h"

#include "entry/epublayout.h"
#include "entry/qmldocumentwrapper.h"
#include "library/document-controller.h"

#include <QObject>
#include <QPointer>

#include <memory>

class Document;

// Carries the answer of one annotation-state request from the document's worker thread.
class AnnotationStateRelay : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void annotationStateChanged(bool hasAnnotations);
};

namespace pefm::libs::epub {

class EpubProperties : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("QML.Element", "auto")
    Q_PROPERTY(QmlDocumentWrapper *document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(pefm::libs::library::DocumentController *documentController READ documentController
                   WRITE setDocumentController NOTIFY documentControllerChanged)
    Q_PROPERTY(pefm::libs::epub::EpubSettings *settings READ settings WRITE setSettings NOTIFY
                   settingsChanged)
    Q_PROPERTY(qreal textScale READ textScale NOTIFY layoutPropertiesChanged)
    Q_PROPERTY(qreal lineHeight READ lineHeight NOTIFY layoutPropertiesChanged)
    Q_PROPERTY(qreal margins READ margins NOTIFY layoutPropertiesChanged)
    Q_PROPERTY(QString fontName READ fontName NOTIFY layoutPropertiesChanged)
    Q_PROPERTY(Qt::Alignment textAlignment READ textAlignment NOTIFY layoutPropertiesChanged)
    Q_PROPERTY(
        Qt::LayoutDirection layoutDirection READ layoutDirection NOTIFY layoutPropertiesChanged)

public:
    explicit EpubProperties(QObject *parent = nullptr);
    ~EpubProperties() override;

    QmlDocumentWrapper *document() const { return m_wrapper; }
    void setDocument(QmlDocumentWrapper *wrapper);
    pefm::libs::library::DocumentController *documentController() const;
    void setDocumentController(pefm::libs::library::DocumentController *controller);
    EpubSettings *settings() const { return m_settings; }
    void setSettings(EpubSettings *settings);

    qreal textScale() const { return currentLayout().textScale; }
    qreal lineHeight() const { return currentLayout().lineHeight; }
    qreal margins() const;
    QString fontName() const { return currentLayout().fontName; }
    Qt::Alignment textAlignment() const { return Qt::Alignment(currentLayout().textAlignment); }
    Qt::LayoutDirection layoutDirection() const;

    Q_INVOKABLE void setTextScale(qreal scale) const;
    Q_INVOKABLE void setMargins(qreal margins) const;
    Q_INVOKABLE void setLineHeight(qreal height) const;
    Q_INVOKABLE void setFontName(const QString &name) const;
    Q_INVOKABLE void resetFont() const;
    Q_INVOKABLE void setTextAlignment(Qt::Alignment alignment) const;
    Q_INVOKABLE void reset() const;
    // Whether any page carries user content, answered by annotationStateChanged (on this
    // thread, at once when there is nothing to examine); only the newest request is answered.
    Q_INVOKABLE void requestAnnotationState();

    // The layout the read-only properties show: the document's, else the settings' default.
    entry::file::EpubLayout currentLayout() const;

Q_SIGNALS:
    void documentChanged();
    void annotationStateChanged(bool hasAnnotations);
    void documentControllerChanged();
    void settingsChanged();
    void layoutPropertiesChanged();

private:
    // Sends the document's stored layout with one change, when a document and a live
    // controller are there.
    template<typename Change>
    void changeLayout(Change change) const;
    void send(const entry::file::EpubLayout &layout) const;

    quint64 m_annotationRequestCount = 0;
    QPointer<pefm::libs::library::DocumentController> m_controller;
    QPointer<EpubSettings> m_settings;
    QmlDocumentWrapper *m_wrapper = nullptr;
    std::shared_ptr<Document> m_document;
};

} // namespace pefm::libs::epub
