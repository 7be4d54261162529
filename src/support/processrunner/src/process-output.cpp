#include "processrunner/process-output.h"

namespace processrunner::detail {

namespace {

bool isTrimmedByte(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

std::string trimOutput(const QByteArray &bytes)
{
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && isTrimmedByte(bytes.at(begin)))
        ++begin;
    while (end > begin && isTrimmedByte(bytes.at(end - 1)))
        --end;
    return std::string(bytes.constData() + begin, static_cast<size_t>(end - begin));
}

std::string trimOutput(const QString &text)
{
    return trimOutput(text.toUtf8());
}

QString pathText(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

QStringList toArgumentList(std::span<const std::string> arguments)
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(arguments.size()));
    for (const std::string &argument : arguments)
        list.append(QString::fromStdString(argument));
    return list;
}

Error noStartError(const std::filesystem::path &executable, const QString &errorString)
{
    return Error {Error::Type::NoStart,
                  fmt::format("Given executable path '{}', could not start with error '{}'",
                              executable, trimOutput(errorString))};
}

} // namespace processrunner::detail
