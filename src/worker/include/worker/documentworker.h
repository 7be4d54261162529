#pragma once

// The thread of one open document, which makes and drives its renderer and exporters. Only
// what the renderers take from it exists so far: the document password, copied when the
// worker is handed to a renderer.

#include <QObject>
#include <QString>

#include <mutex>

class DocumentWorker : public QObject
{
    Q_OBJECT

public:
    explicit DocumentWorker(QObject *parent = nullptr);
    ~DocumentWorker() override;

    // Any thread.
    void setPassword(const QString &password);
    QString password() const;

private:
    mutable std::mutex m_mutex;
    QString m_password;
};
