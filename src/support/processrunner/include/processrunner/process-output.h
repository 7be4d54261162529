#pragma once

#include "processrunner/processrunner.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <span>
#include <string>

namespace processrunner::detail {

// Strips only space, tab, carriage return and line feed from both ends: other control
// characters are part of what the child said.
std::string trimOutput(const QByteArray &bytes);
std::string trimOutput(const QString &text);

QString pathText(const std::filesystem::path &path);
QStringList toArgumentList(std::span<const std::string> arguments);

// The NoStart error, with the process object's description of why the start failed.
Error noStartError(const std::filesystem::path &executable, const QString &errorString);

} // namespace processrunner::detail
