#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace qztest {

// Points HOME and the XDG folders at a fresh temporary folder, so that no test can read
// or change the user's own settings, data or caches. The shared test main calls it once,
// before the Qt application object exists; the folder is removed at exit.
void isolateUserFolders();

// Hands fontconfig the tests' own configuration, which reads only the fonts that the
// project installs: a test draws its text in the same fonts on any machine, whatever else
// is installed there. The programs that a test starts inherit it. The shared test main
// calls it before the Qt application object exists.
void pinFonts();

// No picture that a test takes may depend on when it is taken: the text cursor of a focused
// field is shown steadily, in this process (once its Qt application object exists) and in
// the programs that it starts on an X server, which inherit a desktop theme that says so
// (QT_QPA_PLATFORMTHEME, from the build's test plugins), as a person's desktop with
// blinking turned off tells them. The shared test main calls it.
void stillCaretDesktop();

// The temporary folder that stands in for HOME.
QString isolatedHome();

// Where a test makes its temporary folders: the shared temporary folder, but a folder inside
// the starting test's home in a process that a test started from its own executable (a
// death test, a child test). Such a process often dies before it removes what it made (a
// death test re-runs its fixture, then dies in the statement), and the home goes with the
// test that started it.
QString temporaryFolder();

// An environment variable changed for the life of the object (unset for nullopt), and given
// back its value after.
class ChangedVariable
{
public:
    ChangedVariable(const char *name, const std::optional<QByteArray> &value)
        : m_name(name),
          m_previous(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                     : std::nullopt)
    {
        set(value);
    }
    ~ChangedVariable() { set(m_previous); }
    ChangedVariable(const ChangedVariable &) = delete;
    ChangedVariable &operator=(const ChangedVariable &) = delete;

private:
    void set(const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }

    const char *m_name;
    std::optional<QByteArray> m_previous;
};

// An environment variable set for the life of the object, and given back its value after.
class EnvironmentVariable : public ChangedVariable
{
public:
    EnvironmentVariable(const char *name, const QByteArray &value)
        : ChangedVariable(name, value) { }
};

} // namespace qztest
