/*
 * Defines the logging categories that the conversion sources write to, under names the logging
 * rules can switch one by one.
 */
#include "hwc-log.h"

Q_LOGGING_CATEGORY(lcRecognizer, "qz.recognizer", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRecognizerJob, "qz.recognizer.job", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRecognizerQueue, "qz.recognizer.queue", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRecognizerTask, "qz.recognizer.task", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPageAnalyzer, "qz.recognizer.pageanalyzer", QtInfoMsg)
Q_LOGGING_CATEGORY(lcJiixParser, "qz.jiixParserV2", QtInfoMsg)
