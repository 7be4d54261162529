#pragma once

#include "settings/secret-protection.h"
#include "settings/settings-storage.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <QSizeF>

#include <memory>
#include <ostream>

namespace settingstest {

// A store in memory that can be made read-only and counts its syncs.
class MemoryStorage : public pefm::libs::settings::ISettingsStorage
{
public:
    void setValue(QAnyStringView key, const QVariant &value) override;
    QVariant value(QAnyStringView key, const QVariant &defaultValue) const override;
    QVariant value(QAnyStringView key) const override;
    bool contains(QAnyStringView key) const override;
    void remove(QAnyStringView key) override;
    void clear() override;
    void sync() override { ++syncs; }
    bool isWritable() const override { return writable; }

    QMap<QString, QVariant> values;
    bool writable = true;
    int syncs = 0;
};

// Reversible, context-bound and marked, so tests can tell protected bytes from clear ones;
// fails on demand.
class FakeProtection : public pefm::libs::settings::ISecretProtection
{
public:
    pestd::expected<QByteArray, QString> protect(QByteArrayView secret,
                                                 QByteArrayView context) override;
    pestd::expected<QByteArray, QString> unprotect(QByteArrayView protectedBytes,
                                                   QByteArrayView context) override;

    bool fail = false;
};

// Every message logged while it lives, as "<category>|<message>"; debug output of the
// settings categories is switched on meanwhile.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    bool contains(const QString &text) const;
    int count(const QString &text) const;
    QStringList lines;
};

// The application names the store is addressed by, and an empty default store around each
// test that uses it.
void useApplicationStoreNames();
void clearApplicationStore();

} // namespace settingstest

// Readable failure output for the Qt values these tests compare.
void PrintTo(const QVariant &value, std::ostream *out);
void PrintTo(const QString &text, std::ostream *out);
void PrintTo(const QSizeF &size, std::ostream *out);
