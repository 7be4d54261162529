#pragma once

// The fonts of page text. Their TrueType files are compiled into the program as a
// resource that registers itself before main runs; the families below are what the
// paragraph formats and the page templates ask for by name.

#include <QLatin1String>
#include <QStringList>

inline constexpr QLatin1String kTextSansFamily("Corvantine Sans");
inline constexpr QLatin1String kTextSerifFamily("Corvantine Serif Small");
// The user-interface font, one of the text fonts.
inline constexpr QLatin1String kInterfaceFontFile(":CorvantineSans-Medium.ttf");

// The resource paths of the text fonts, in the order in which they are loaded. The light
// and medium italics are in the resource but not in this list.
QStringList textFontFiles();

// Adds the text fonts to the application's font database, the user-interface font last,
// and makes that font's families the application's default font; returns those families.
// A file that cannot be added is skipped. Call on the GUI thread once the application
// object exists, before any text is laid out.
QStringList loadTextFonts();
