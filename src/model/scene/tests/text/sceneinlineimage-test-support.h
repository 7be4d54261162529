#pragma once

// A text item on no scene with an image table of its own over memory storage, and the
// styling of an image character as a scene would do it.

#include "items/sceneresource-test-support.h"
#include "text/scenetextitem-test-support.h"
#include "text/textmirror.h"

#include "scene/items/sceneresourcemanager.h"

#include <QRect>
#include <QTextCursor>

#include <memory>
#include <optional>

class InlineImageFixture : public SceneTextItemTest
{
protected:
    void SetUp() override
    {
        SceneTextItemTest::SetUp();
        auto storage = std::make_unique<qztest::MemoryResourceIO>();
        io = storage.get();
        images = std::make_unique<SceneResourceManager>(std::move(storage));
        layout().setTextWidth(500);
    }

    // Stores a 4x2 image under name, encoded as its suffix says, and describes it under a
    // fresh id.
    QUuid describe(const QString &name, std::optional<QRect> rect = std::nullopt)
    {
        const char *format = name.endsWith(".png", Qt::CaseInsensitive) ? "png" : "jpg";
        io->resources.insert(name, qztest::encodedImage(QSize(4, 2), Qt::red, format));
        const QUuid id = QUuid::createUuid();
        ImageDesc description;
        description.name = {name, nextId()};
        description.rect = {rect, nextId()};
        images->addImage(id, description);
        return id;
    }

    static QString freshImageName()
    {
        return QUuid::createUuid().toString(QUuid::WithoutBraces) + ".png";
    }

    void styleAt(int position, const QUuid &id)
    {
        QTextCursor cursor(&layout());
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        TextMirror::styleInlineImage(cursor, *images, id);
    }

    qztest::MemoryResourceIO *io = nullptr;
    std::unique_ptr<SceneResourceManager> images;
};
