#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace qztest {

// Points HOME and the XDG folders at a fresh temporary folder, so that no test can read
// or change the user's own settings, data or caches. The shared test main calls it once,
// before the Qt application object exists; the folder is removed at exit.
void isolateUserFolders();

// The temporary folder that stands in for HOME.
QString isolatedHome();

// An environment variable set for the life of the object, and unset after it.
class EnvironmentVariable
{
public:
    EnvironmentVariable(const char *name, const QByteArray &value) : m_name(name)
    {
        qputenv(name, value);
    }
    ~EnvironmentVariable() { qunsetenv(m_name); }
    EnvironmentVariable(const EnvironmentVariable &) = delete;
    EnvironmentVariable &operator=(const EnvironmentVariable &) = delete;

private:
    const char *m_name;
};

} // namespace qztest
