#pragma once

// Enumerators from the X-lists of names (shared/enum-names.h) with their values spelt out:
// moc reads these headers and knows no __VA_OPT__.
#define QZ_SYNC_ENUMERATOR(name, value) name = value,
