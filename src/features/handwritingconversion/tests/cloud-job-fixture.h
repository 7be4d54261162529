#pragma once

// Recognition jobs against the local cloud on 127.0.0.1, which reads strokes for real: a
// paired device's token on the program's own request manager, the service's fault switch,
// and strokes written with a single-stroke font.

#include "handwritingconversion/recognitionjob.h"

#include "hershey.h"

#include "fakes/fake-auth-provider.h"
#include "http/client.h"
#include "http/manager.h"
#include "localcloud/testing/faults.h"
#include "localcloud/testing/paired-cloud.h"
#include "scene/model/sceneitem-line.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace hwctest {

// The text of each clipboard paragraph of a conversion.
inline QStringList clipboardParagraphs(const SceneClipboardText &text)
{
    QStringList paragraphs;
    for (const auto &paragraph : text.container.paragraphs) {
        QString joined;
        for (const auto &run : paragraph.runs)
            joined += std::get<scene::TextContainer::StyledText>(run).text;
        paragraphs.append(joined);
    }
    return paragraphs;
}

class CloudJobFixture : public localcloud::testing::PairedCloudTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PairedCloudTest::SetUp());
        manager = httptest::managerWithToken(device.userToken);
        auto loaded = hershey::Font::load();
        ASSERT_TRUE(loaded) << "hershey-fonts-data is missing";
        font = std::move(*loaded);
    }

    void setFault(const QJsonObject &fault)
    {
        ASSERT_EQ(localcloud::testing::setFault(*https, device.userToken, fault).status, 200);
    }

    // Ballpoint strokes of the text, its baseline-left corner at `at`, in page units.
    QList<std::shared_ptr<SceneItem>> written(const QString &text, QPointF at,
                                              double scale = 3.0) const
    {
        QList<std::shared_ptr<SceneItem>> items;
        for (const hershey::Stroke &stroke : font.write(text, at, scale))
            items.append(std::make_shared<SceneLineItem>(lineThrough(stroke)));
        return items;
    }
    // The same, as a hand prints it with a mouse (hershey::Font::writeByHand).
    QList<std::shared_ptr<SceneItem>> writtenByHand(const QString &text, QPointF at,
                                                    double scale, quint32 seed = 1) const
    {
        QList<std::shared_ptr<SceneItem>> items;
        for (const hershey::Stroke &stroke : font.writeByHand(text, at, scale, seed))
            items.append(std::make_shared<SceneLineItem>(lineThrough(stroke)));
        return items;
    }
    static Line lineThrough(const hershey::Stroke &stroke)
    {
        Line line;
        line.setTool(Line::Ballpointv2);
        for (const QPointF &point : stroke)
            line.points.append(LinePoint {float(point.x()), float(point.y())});
        return line;
    }

    std::unique_ptr<RecognitionJob> selectionJob(const QList<std::shared_ptr<SceneItem>> &items)
    {
        return std::make_unique<RecognitionJob>(items, QStringLiteral("en_US"),
                                                manager->createClient(QZ_HTTP_CALLER));
    }

    // Runs the event loop until the job is no longer processing.
    static bool waitForEnd(const RecognitionJob &job, int timeoutMs = 60000)
    {
        QElapsedTimer clock;
        clock.start();
        while (job.status() == RecognitionJob::Status::Processing && clock.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return job.status() != RecognitionJob::Status::Processing;
    }

    std::unique_ptr<http::Manager> manager;
    hershey::Font font;
};

} // namespace hwctest
