#pragma once

// Two devices of one account against the local cloud, each with a library of its own, for a
// document that one changes while it cannot reach the cloud and the other changes online.

#include "sync-cloud-test.h"

#include "syncinterface/sync-conflict.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace offlineedittest {

using namespace cloudsynctest;
using pefm::libs::syncinterface::SyncConflict;

class OfflineEditTest : public SyncCloudTest
{
protected:
    void SetUp() override
    {
        SyncCloudTest::SetUp();
        if (HasFatalFailure())
            return;
        addSecondDevice();
    }

    // suffix: ".metadata", ".content".
    QString filePath(const Device &device, const QString &suffix) const
    {
        return device.library.filePath(id + suffix);
    }
    QJsonObject readJson(const Device &device, const QString &suffix) const
    {
        QFile file(filePath(device, suffix));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }
    // A notebook named "Notes" with this content, synced to both devices.
    void shareNotes(const QByteArray &content)
    {
        first->library.writeFile(id + QStringLiteral(".metadata"),
                                 R"({"lastModified":"1798424735643","parent":"",)"
                                 R"("type":"DocumentType","visibleName":"Notes"})");
        first->library.writeFile(id + QStringLiteral(".content"), content);
        ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
        ASSERT_EQ(second->sync(), Status::Success) << describe(*second);
    }
    // Writes the file with these keys changed.
    void changeJson(Device &device, const QString &suffix, const QJsonObject &changes)
    {
        QJsonObject object = readJson(device, suffix);
        for (auto it = changes.begin(); it != changes.end(); ++it)
            object.insert(it.key(), it.value());
        device.library.writeFile(id + suffix, QJsonDocument(object).toJson());
    }

    // What the sync interface does with the conflict copy that sync left of the file: asks the
    // resolver, proposing the cloud's copy, and carries its choice out.
    void resolveConflict(const Device &device, const QString &suffix,
                         const std::function<SyncConflict::Choice(const SyncConflict &)> &resolver)
    {
        SyncConflict conflict;
        conflict.choice = SyncConflict::Theirs;
        conflict.entryId = entry::Id(id);
        conflict.localPath = filePath(device, suffix);
        conflict.remotePath = conflict.localPath + QStringLiteral(".remote");
        ASSERT_TRUE(QFile::exists(conflict.remotePath)) << suffix.toStdString();
        switch (resolver(conflict)) {
        case SyncConflict::Theirs:
            QFile::remove(conflict.localPath);
            ASSERT_TRUE(QFile::rename(conflict.remotePath, conflict.localPath));
            break;
        case SyncConflict::Ours:
        case SyncConflict::MergedOurs:
            ASSERT_TRUE(QFile::remove(conflict.remotePath));
            break;
        case SyncConflict::None:
            FAIL() << "the conflict was left undecided";
        }
    }

    const QString id = QStringLiteral("7527de2b-870f-4202-ad59-6ab6825f1c06");
};

} // namespace offlineedittest
