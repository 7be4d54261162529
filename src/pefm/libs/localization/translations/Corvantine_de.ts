<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>pefm::libs::localization::LanguageSettings</name>
    <message>
        <location filename="../src/languagesettings.cpp" line="108"/>
        <source>Other (%1)</source>
        <translation>Andere (%1)</translation>
    </message>
</context>
</TS>
