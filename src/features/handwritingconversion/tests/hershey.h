#pragma once

// Handwriting-like strokes from a single-stroke font: Debian's Hershey fonts (".jhf", one
// glyph a line for the characters from the space on: a number, the vertex count, then
// coordinate pairs as letters around 'R', " R" lifting the pen; the first pair is the
// glyph's left and right edge). y grows downwards; capitals stand from -12 to 9.

#include <QFile>
#include <QList>
#include <QPointF>
#include <QString>

#include <cmath>
#include <optional>
#include <vector>

namespace hershey {

using Stroke = QList<QPointF>;

struct Glyph
{
    int left = 0;
    int right = 0;
    QList<QList<QPoint>> strokes;
};

class Font
{
public:
    static constexpr const char *kSimplex = "/usr/share/hershey-fonts/futural.jhf";

    static std::optional<Font> load(const QString &path = QString::fromLatin1(kSimplex))
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        Font font;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (line.size() < 10)
                continue;
            const int count = line.mid(5, 3).trimmed().toInt();
            const QByteArray pairs = line.mid(8);
            if (count < 1 || pairs.size() < 2 * count)
                return std::nullopt;
            Glyph glyph;
            glyph.left = pairs[0] - 'R';
            glyph.right = pairs[1] - 'R';
            QList<QPoint> stroke;
            for (int i = 1; i < count; ++i) {
                const char x = pairs[2 * i];
                const char y = pairs[2 * i + 1];
                if (x == ' ' && y == 'R') {
                    if (!stroke.isEmpty())
                        glyph.strokes.append(stroke);
                    stroke.clear();
                    continue;
                }
                stroke.append(QPoint(x - 'R', y - 'R'));
            }
            if (!stroke.isEmpty())
                glyph.strokes.append(stroke);
            font.m_glyphs.push_back(glyph);
        }
        if (font.m_glyphs.size() < 95)
            return std::nullopt;
        return font;
    }

    // The strokes of the text with its baseline-left corner at `origin`, `scale` page units
    // per font unit; characters the font lacks are left out. A dot becomes a short stroke, as
    // a pen makes one.
    std::vector<Stroke> write(const QString &text, QPointF origin, double scale) const
    {
        std::vector<Stroke> strokes;
        double x = origin.x();
        for (const QChar c : text) {
            const int index = c.unicode() - 32;
            if (index < 0 || index >= int(m_glyphs.size()))
                continue;
            const Glyph &glyph = m_glyphs[size_t(index)];
            for (const QList<QPoint> &points : glyph.strokes) {
                Stroke stroke;
                for (const QPoint &point : points)
                    stroke.append(QPointF(x + (point.x() - glyph.left) * scale,
                                          origin.y() + (point.y() - 9) * scale));
                if (stroke.size() == 1)
                    stroke.append(stroke.constFirst() + QPointF(scale, scale));
                strokes.push_back(stroke);
            }
            x += (glyph.right - glyph.left) * scale;
        }
        return strokes;
    }

    // The strokes of the text as a hand prints it with a mouse: each letter a little larger or
    // smaller than `scale` (up to a quarter either way), set a little apart, every stroke
    // through points a few units apart that waver by a unit. The same text and seed give the
    // same strokes.
    std::vector<Stroke> writeByHand(const QString &text, QPointF origin, double scale,
                                    quint32 seed = 1) const
    {
        // A small generator of its own, so that every standard library gives the same strokes.
        quint32 state = seed * 2654435761u + 1;
        const auto next = [&state](int range) {
            state = state * 1664525u + 1013904223u;
            return int((state >> 16) % quint32(range));
        };
        std::vector<Stroke> strokes;
        double x = origin.x();
        for (const QChar c : text) {
            const double letter = scale * (0.75 + 0.05 * next(11));
            for (const Stroke &drawn : write(QString(c), QPointF(x, origin.y()), letter)) {
                Stroke stroke {drawn.constFirst()};
                for (qsizetype i = 1; i < drawn.size(); ++i) {
                    const QPointF from = drawn.at(i - 1);
                    const QPointF to = drawn.at(i);
                    const int steps = int(std::hypot(to.x() - from.x(), to.y() - from.y()) / 4);
                    for (int step = 1; step < steps; ++step)
                        stroke.append(from + (to - from) * step / steps
                                      + QPointF(next(3) - 1, next(3) - 1));
                    stroke.append(to);
                }
                strokes.push_back(stroke);
            }
            x += width(QString(c), letter) * 1.3;
        }
        return strokes;
    }

    double width(const QString &text, double scale) const
    {
        double width = 0;
        for (const QChar c : text) {
            const int index = c.unicode() - 32;
            if (index >= 0 && index < int(m_glyphs.size()))
                width += (m_glyphs[size_t(index)].right - m_glyphs[size_t(index)].left) * scale;
        }
        return width;
    }

private:
    std::vector<Glyph> m_glyphs;
};

} // namespace hershey
