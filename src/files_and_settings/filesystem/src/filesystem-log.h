/*
 * Declares the logging category that the file-system sources share.
 */
#pragma once

#include "shared/log.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcFileSystem)
