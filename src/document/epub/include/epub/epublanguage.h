#pragma once

#include <QString>

// Whether a book's language (a language tag such as "he-IL", "fa_IR" or "AR") is written
// from right to left.
bool isRightToLeftLanguage(const QString &language);
