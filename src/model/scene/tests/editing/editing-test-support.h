#pragma once

// A page with a local author, an image store in memory and an empty root text that the
// front end has focused; the page text as paragraphs with their styles, for comparing a
// whole text at once.

#include "items/sceneresource-test-support.h"
#include "text/pagefonts-test-support.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/actions/scenetextedits.h"
#include "scene/editing/sceneparticipant.h"
#include "scene/model/scene.h"
#include "scene/text/paragraphstyle.h"
#include "scene/text/scenetextitem.h"

#include <QMetaEnum>
#include <QStringList>
#include <QTextBlock>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace editingtest {

inline QString styleName(const scene::ParagraphStyle &style)
{
    QString name
        = QString::fromLatin1(QMetaEnum::fromType<scene::ParagraphStyle::Type>().valueToKey(
            static_cast<int>(style.type())));
    if (style.type() == scene::ParagraphStyle::Type::Subheading2
        && static_cast<int>(style.fontSize()) == 3)
        name = QStringLiteral("Subheading");
    // The indented types name level 1; other levels are spelled out.
    const bool namedIndent = style.isListItem() && style.indentLevel() == 1;
    if (style.indentLevel() > 0 && !namedIndent)
        name += QStringLiteral("@%1").arg(style.indentLevel());
    return name;
}

class EditingTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { ensureTextFontsLoaded(); }

    void SetUp() override
    {
        auto io = std::make_unique<qztest::MemoryResourceIO>();
        images = io.get();
        scene = std::make_unique<Scene>(scene::makeSceneHelpers, nullptr, std::move(io));
        scene->setAuthor(
            QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-0000000000e1}")), false,
            false);
        scene->createRootDocument();
        participant().focus(text().id, 0);
    }

    SceneParticipant &participant() const { return *scene->participant(); }
    SceneTextItem &text() const { return *scene->rootText(); }
    SceneActionStack &stack() const { return *scene->actionStack(); }
    QString plain() const { return text().crdtDocument().plainText(); }
    int cursor() const { return participant().cursorIndex(); }

    // Typed key by key, as the keyboard does; "\n" is Enter.
    void typeKeys(const QString &keys)
    {
        for (const QChar key : keys) {
            if (key == QLatin1Char('\n'))
                participant().handleKeyEnter();
            else
                participant().handleKeyStroke(QString(key));
        }
    }
    void placeCursor(int index) { participant().focus(text().id, index, false, true); }

    // "style:text" per paragraph.
    QStringList paragraphs() const
    {
        QStringList result;
        for (QTextBlock block = text().layoutDocument()->begin(); block.isValid();
             block = block.next())
            result << styleName(text().paragraphStyleOfBlock(block)) + QLatin1Char(':')
                    + block.text();
        return result;
    }

    // Sets up paragraphs from "style:text" rows without leaving undo steps behind.
    void setParagraphs(const QStringList &rows)
    {
        QStringList parts;
        for (const QString &row : rows)
            parts << row.section(QLatin1Char(':'), 1);
        insertText(text(), 0, parts.join(QLatin1Char('\n')));
        int position = 0;
        for (const QString &row : rows) {
            const QString name = row.section(QLatin1Char(':'), 0, 0);
            bool ok = false;
            const int value = QMetaEnum::fromType<scene::ParagraphStyle::Type>().keyToValue(
                name.toLatin1().constData(), &ok);
            EXPECT_TRUE(ok) << name.toStdString();
            setParagraphType(
                text(), position,
                scene::ParagraphStyle(static_cast<scene::ParagraphStyle::Type>(value)));
            position += static_cast<int>(row.section(QLatin1Char(':'), 1).size()) + 1;
        }
        stack().clear();
    }

    qztest::MemoryResourceIO *images = nullptr;
    std::unique_ptr<Scene> scene;
};

} // namespace editingtest
