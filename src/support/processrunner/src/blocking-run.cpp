#include "processrunner/processrunner.h"

#include "processrunner/process-output.h"

#include <QProcess>

namespace processrunner {

Result runBlocking(const std::filesystem::path &executable, std::span<const std::string> arguments,
                   const QByteArray &input, std::optional<std::filesystem::path> workingDirectory)
{
    return detail::runBlocking(executable, arguments, input, workingDirectory,
                               std::chrono::milliseconds(30000));
}

Result detail::runBlocking(const std::filesystem::path &executable,
                           std::span<const std::string> arguments, const QByteArray &input,
                           const std::optional<std::filesystem::path> &workingDirectory,
                           std::chrono::milliseconds limit)
{
    const int waitMs = static_cast<int>(limit.count());
    QProcess process;
    process.setProgram(pathText(executable));
    process.setArguments(toArgumentList(arguments));
    if (workingDirectory)
        process.setWorkingDirectory(pathText(*workingDirectory));

    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(waitMs))
        return pestd::make_unexpected(noStartError(executable, process.errorString()));
    if (!input.isEmpty())
        process.write(input);
    // A child that reads its input to the end would otherwise wait for more until the
    // time limit ends it.
    process.closeWriteChannel();
    // On a timeout the process object's destructor kills the child on the way out.
    if (!process.waitForFinished(waitMs))
        return pestd::make_unexpected(Error {Error::Type::Timeout, {}});
    if (process.exitStatus() == QProcess::CrashExit || process.exitCode() != 0)
        return pestd::make_unexpected(
            Error {Error::Type::Generic, trimOutput(process.readAllStandardError())});
    return trimOutput(process.readAllStandardOutput());
}

} // namespace processrunner
