#pragma once

// A scene with an author and a root text, for the format actions: text is typed through
// the action stack, and the styles of the layout are read back one character at a time.

#include "text/pagefonts-test-support.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/actions/scenetextaction.h"
#include "scene/actions/scenetextedits.h"
#include "scene/model/scene.h"
#include "scene/text/paragraphstyle.h"
#include "scene/text/scenetextitem.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>

#ifndef QZ_TEST_QSTRING_PRINTTO
#define QZ_TEST_QSTRING_PRINTTO
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
#endif

class FormatActionTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { ensureTextFontsLoaded(); }

    void SetUp() override { reset(); }

    void reset()
    {
        scene = std::make_unique<Scene>(scene::makeSceneHelpers);
        scene->setAuthor(
            QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-00000000000c}")), false,
            false);
        scene->createRootDocument();
    }

    SceneTextItem &text() const { return *scene->rootText(); }
    SceneActionStack &stack() const { return *scene->actionStack(); }
    QString plain() const { return text().crdtDocument().plainText(); }

    void type(int position, const QString &value)
    {
        stack().push(makeInsertAction(text(), position, value));
    }
    void push(SceneActionPtr action) { stack().push(std::move(action)); }

    // One letter per character of the layout: the style's letter where the character shows
    // it, '.' where not, and '/' for a paragraph end.
    QString styleMap(scene::CharacterStyle::Type style) const
    {
        const char letter = style == scene::CharacterStyle::Bold ? 'B'
            : style == scene::CharacterStyle::Italic             ? 'I'
                                                                 : 'L';
        QString map;
        for (int i = 0; i < text().length(); ++i) {
            if (text().textAt(i, 1) == QLatin1String("\n"))
                map += QLatin1Char('/');
            else
                map += text().stylesInRange(i, 1).first.testFlag(style) ? QLatin1Char(letter)
                                                                        : QLatin1Char('.');
        }
        return map;
    }

    // The selection with its smaller end first.
    std::optional<std::pair<int, int>> orderedSelection() const
    {
        const auto selection = text().selection();
        if (!selection)
            return std::nullopt;
        return std::make_pair(std::min(selection->first, selection->second),
                              std::max(selection->first, selection->second));
    }

    std::unique_ptr<Scene> scene;
};
