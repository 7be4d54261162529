#pragma once

#include <QAnyStringView>
#include <QSettings>
#include <QString>
#include <QVariant>

namespace pefm::libs::settings {

// The key-value store every settings object reads and writes through. A "/" in a key
// separates groups from the key proper ("HandwritingConversion/Language").
class ISettingsStorage
{
public:
    virtual ~ISettingsStorage() = default;

    virtual void setValue(QAnyStringView key, const QVariant &value) = 0;
    virtual QVariant value(QAnyStringView key, const QVariant &defaultValue) const = 0;
    // An invalid variant when the key holds nothing.
    virtual QVariant value(QAnyStringView key) const = 0;
    virtual bool contains(QAnyStringView key) const = 0;
    virtual void remove(QAnyStringView key) = 0;
    virtual void clear() = 0;
    virtual void sync() = 0;
    virtual bool isWritable() const = 0;
};

// The platform's settings store. Every instance of one process addresses the same store, and
// a value written through one is seen at once by reads through the others.
class DefaultSettingsStorage : public ISettingsStorage
{
public:
    // The application's own store (organisation and application names, native format).
    DefaultSettingsStorage();
    DefaultSettingsStorage(const QString &fileName, QSettings::Format format);

    void setValue(QAnyStringView key, const QVariant &value) override;
    QVariant value(QAnyStringView key, const QVariant &defaultValue) const override;
    QVariant value(QAnyStringView key) const override;
    bool contains(QAnyStringView key) const override;
    void remove(QAnyStringView key) override;
    void clear() override;
    void sync() override;
    bool isWritable() const override;

private:
    QSettings m_settings;
};

} // namespace pefm::libs::settings
