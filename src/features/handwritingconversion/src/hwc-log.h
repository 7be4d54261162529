#pragma once

// The categories of handwriting conversion; each writes info and up unless the logging
// rules enable its debug lines.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcRecognizer)
Q_DECLARE_LOGGING_CATEGORY(lcRecognizerJob)
Q_DECLARE_LOGGING_CATEGORY(lcRecognizerQueue)
Q_DECLARE_LOGGING_CATEGORY(lcRecognizerTask)
Q_DECLARE_LOGGING_CATEGORY(lcPageAnalyzer)
Q_DECLARE_LOGGING_CATEGORY(lcJiixParser)
