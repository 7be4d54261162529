#pragma once

// The numbers and markers of a text's list paragraphs. The number of a numbered paragraph
// is kept in its block's user state, counted from the item before it at the same level; the
// markers stand in the indent before each list paragraph: a bullet of its level, its number
// in the kind of its level, or a checkbox.

#include "scene/text/paragraphstyle.h"

#include <QString>

#include <memory>
#include <mutex>

class QPainter;
class QSvgRenderer;
class QTextDocument;
struct TextFormats;

class TextListMarkers
{
public:
    // The document and the formats must outlive the markers.
    TextListMarkers(QTextDocument &document, const TextFormats &formats);
    ~TextListMarkers();
    TextListMarkers(const TextListMarkers &) = delete;
    TextListMarkers &operator=(const TextListMarkers &) = delete;

    // Renumbers the numbered paragraphs from the block holding position to the end.
    void renumber(int position);
    // Draws the markers of the list paragraphs from the one holding first to the one holding
    // last, with the painter at the layout's origin.
    void paint(QPainter *painter, int first, int last);

    // The marker drawn before a list paragraph of that style and list number: the bullet of
    // its level, or the number in the kind of its level ("3.", "c.", "iii."); empty for
    // checkboxes, other paragraphs and numbers below 1.
    static QString markerText(const scene::ParagraphStyle &style, int listNumber);
    // The number n of a numbered paragraph: kind 1 in roman numerals, kind 2 in letters (A
    // to Z, then AA), otherwise in decimal; upper case.
    static QString numberText(int kind, int number);

private:
    void loadCheckboxes();

    QTextDocument &m_document;
    const TextFormats &m_formats;
    // A box that fails to load stays empty and draws nothing. Loaded when a checkbox is
    // first drawn, once, from whichever thread draws: most texts never show one, and every
    // page read makes a text item.
    std::unique_ptr<QSvgRenderer> m_uncheckedBox;
    std::unique_ptr<QSvgRenderer> m_checkedBox;
    std::unique_ptr<QSvgRenderer> m_indeterminateBox;
    std::once_flag m_checkboxesLoaded;
};
