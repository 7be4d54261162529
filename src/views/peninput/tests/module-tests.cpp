/*
 * Checks what the QML module offers and how the PenInput object passes on the state of the parts
 * installed in it. QML can create a blocker but not a PenInput, which answers with an error naming
 * its owner. Until install hands over its parts, PenInput returns zero, false or null.
 */
#include "peninput/digitizer.h"
#include "peninput/peninput.h"
#include "peninput/peninputfilter.h"
#include "peninput/peninputsurface.h"
#include "peninput/peninputthread.h"
#include "testsupport/qml-window.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(PenInputModule, PenInputIsUncreatableAndTheBlockerCreatable)
{
    QQmlEngine engine;
    QQmlComponent facade(&engine);
    facade.setData("import pefm.libs.peninput 1.0\nPenInput {}\n", QUrl());
    // Refused when the component is compiled, so no create call is needed to see the error.
    EXPECT_TRUE(facade.isError());
    EXPECT_TRUE(facade.errorString().contains("PenInput is created by the owning native code"))
        << facade.errorString().toStdString();

    QQmlComponent blocker(&engine);
    blocker.setData("import pefm.libs.peninput 1.0\nPenInputBlocker { width: 5 }\n", QUrl());
    std::unique_ptr<QObject> object(blocker.create());
    ASSERT_NE(object, nullptr) << blocker.errorString().toStdString();
    EXPECT_EQ(object->metaObject()->className(),
              QByteArray("pefm::libs::peninput::PenInputBlocker"));
}

TEST(PenInput, WithoutPartsAndWithThem)
{
    PenInput empty;
    EXPECT_EQ(empty.sampleRate(), 0.0);
    EXPECT_FALSE(empty.penClose());
    EXPECT_EQ(empty.surfaceManager(), nullptr);

    PenInput penInput;
    auto digitizer = std::make_unique<Digitizer>();
    // install takes ownership through the move, so the raw pointer is taken first; it stays usable
    // while penInput lives.
    Digitizer *source = digitizer.get();
    penInput.install(std::move(digitizer), std::make_unique<PenInputThread>(),
                     std::make_unique<PenInputSurfaceManager>(),
                     std::make_unique<PenInputFilter>());
    EXPECT_EQ(penInput.sampleRate(), 200.0);
    EXPECT_NE(penInput.surfaceManager(), nullptr);
    QSignalSpy close(&penInput, &PenInput::penCloseChanged);
    source->setPenClose(true);
    // The change is made on the digitizer and seen on penInput, which forwards the signal as well
    // as the value.
    EXPECT_EQ(close.count(), 1);
    EXPECT_TRUE(penInput.penClose());
}

} // namespace
