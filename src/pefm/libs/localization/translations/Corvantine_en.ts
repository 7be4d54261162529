<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>pefm::libs::localization::LanguageSettings</name>
    <message>
        <location filename="../src/languagesettings.cpp" line="108"/>
        <source>Other (%1)</source>
        <translation>Other (%1)</translation>
    </message>
</context>
</TS>
