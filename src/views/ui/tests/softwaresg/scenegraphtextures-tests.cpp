// The textures of a window's images under Qt Quick's software scene graph, which this suite's
// process runs with (QT_QUICK_BACKEND=software, set where the suite is registered): they go
// with the scene graph when its last window goes, also those of an image provider's pictures.

#include "ui/scenegraphtextures.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <QSGTextureProvider>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class PlainPictures : public QQuickImageProvider
{
public:
    PlainPictures() : QQuickImageProvider(QQuickImageProvider::Image) { }

    QImage requestImage(const QString &, QSize *size, const QSize &) override
    {
        QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::darkCyan);
        *size = image.size();
        return image;
    }
};

TEST(SoftwareSceneGraphTextures, TheImagesTexturesGoWithTheLastWindow)
{
    // A picture read on the window's thread and one read on a thread of the image loader: Qt's
    // pixmap cache keeps both, and the render context their textures, by the picture.
    const struct
    {
        const char *name;
        bool asynchronous;
    } rows[] = {
        {"read at once", false},
        {"read asynchronously", true},
    };
    QString images;
    for (const auto &row : rows) {
        images += QStringLiteral("Image { objectName: \"%1\"; source: \"image://plain/%1\"; "
                                 "asynchronous: %2 }\n")
                      .arg(QString::fromLatin1(row.name),
                           row.asynchronous ? QStringLiteral("true") : QStringLiteral("false"));
    }
    auto engine = std::make_unique<QQmlEngine>();
    engine->addImageProvider(QStringLiteral("plain"), new PlainPictures);
    QQmlComponent component(engine.get());
    component.setData(QStringLiteral("import QtQuick\n"
                                     "Window { width: 200; height: 100; visible: true\n"
                                     "Row {\n%1} }")
                          .arg(images)
                          .toUtf8(),
                      QUrl());
    QPointer<QQuickWindow> window = qobject_cast<QQuickWindow *>(component.create());
    ASSERT_TRUE(window) << component.errorString().toStdString();
    ASSERT_EQ(window->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
    ui::freeImageTexturesWithSceneGraph(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 10000));

    QList<QPointer<QSGTexture>> textures;
    for (const auto &row : rows) {
        auto *image = window->findChild<QQuickItem *>(QString::fromLatin1(row.name));
        ASSERT_TRUE(image) << row.name;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return image->property("status").toInt() == 1 /* Image.Ready */; }, 10000))
            << row.name;
        // The software scene graph renders on this thread, where a texture provider is asked.
        QSGTextureProvider *provider = image->textureProvider();
        ASSERT_TRUE(provider && provider->texture()) << row.name;
        textures.append(provider->texture());
    }

    delete window;
    for (qsizetype i = 0; i < textures.size(); ++i)
        EXPECT_TRUE(textures.at(i).isNull()) << rows[i].name << ": left after the window";
    // The pictures, and their texture factories with them, go with the engine, after the
    // render context let go of their textures.
    engine.reset();
}

} // namespace
