// Edits of the page text: the text actions made for the item, the edits run at once without
// an undo step and the form inserted text is stored in. They build on the actions, which
// build on the text item, so they are defined here.

#include "scene/text/scenetextitem.h"

#include "text/scenetextitem-log.h"
#include "text/textcursor.h"

#include "scene/actions/scenetextaction.h"
#include "scene/model/scene.h"

#include "shared/log.h"

#include <QRegularExpression>

#include <algorithm>

QString SceneTextItem::cleanedInsertText(const QString &text)
{
    const auto needsCleaning = [](QChar c) {
        return c == QChar::ParagraphSeparator || c == QChar(0xFEFF) || c == QChar(0xFFFE)
            || c == QLatin1Char('\r');
    };
    if (std::none_of(text.begin(), text.end(), needsCleaning))
        return text;
    // CR LF is tried before a lone CR, so that the pair becomes one line feed.
    static const QRegularExpression lineBreaks(QStringLiteral("(?:\u2029|\r\n|\r)"));
    QString cleaned = text;
    cleaned.replace(lineBreaks, QStringLiteral("\n"));
    cleaned.remove(QChar(0xFEFF));
    cleaned.remove(QChar(0xFFFE));
    return cleaned;
}

std::shared_ptr<SceneTextInsertAction>
SceneTextItem::makeInsertAction(int position, const QString &text,
                                std::optional<scene::CharacterStyle::Types> styles)
{
    std::optional<crdt::FormatState> state;
    if (styles) {
        state.emplace();
        state->bold = styles->testFlag(scene::CharacterStyle::Bold) ? 1 : 0;
        state->italic = styles->testFlag(scene::CharacterStyle::Italic) ? 1 : 0;
    }
    // The action stores the text cleaned.
    return std::make_shared<SceneTextInsertAction>(this, position, text, state);
}

std::shared_ptr<SceneInlineImageInsertAction>
SceneTextItem::makeInlineImageInsertAction(int position, const QString &imageName,
                                           std::optional<QRect> imageRect)
{
    return std::make_shared<SceneInlineImageInsertAction>(this, position, imageName, imageRect);
}

std::shared_ptr<SceneTextRemoveAction> SceneTextItem::makeRemoveAction(int position, int length,
                                                                       int mode)
{
    return std::make_shared<SceneTextRemoveAction>(
        this, position, length, static_cast<SceneTextAction::CursorMode>(mode), false);
}

std::shared_ptr<SceneTextRemoveCharAction>
SceneTextItem::makeRemoveCharAction(int position, bool forward, int length)
{
    return std::make_shared<SceneTextRemoveCharAction>(this, position, forward, length);
}

std::shared_ptr<SceneTextInsertAction> SceneTextItem::takePendingNewlines()
{
    if (m_cursor->pendingLines() == 0)
        return nullptr;
    const QString lineFeeds(m_cursor->pendingLines(), QLatin1Char('\n'));
    m_cursor->setPendingLines(0);
    return std::make_shared<SceneTextInsertAction>(this, m_cursor->index(), lineFeeds);
}

namespace {

// Runs an action once on the scene, as pushing it would, but leaves no undo step.
void runTextActionDirectly(Scene *scene, SceneAction &action)
{
    if (!scene) {
        LOG_WARNING(lcSceneTextItem, "text edit without a scene: nothing done");
        return;
    }
    if (action.initialize(*scene))
        action.redo(*scene);
}

} // namespace

void SceneTextItem::insertText(int position, const QString &text)
{
    if (text.isEmpty())
        return;
    runTextActionDirectly(scene(), *makeInsertAction(position, text));
}

void SceneTextItem::removeText(int position, int length)
{
    if (length <= 0)
        return;
    runTextActionDirectly(scene(),
                          *makeRemoveAction(position, length, SceneTextAction::LeaveCursor));
}
