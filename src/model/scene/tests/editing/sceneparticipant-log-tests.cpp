/*
 * Runs one recognisable word through typing, replacing, composing, pasting, linking and HTML
 * export while debug logging is on for every category, then checks that no logged line holds it.
 * The capture is a scoped object that swaps the Qt message handler and puts the previous one back
 * when it ends. Its lines sit in a static list that outlives the object, so the test can read them
 * after the scope has closed.
 */
#include "editing/editing-test-support.h"

#include "scene/editing/htmlparser.h"
#include "scene/editing/sceneparticipant.h"

#include <QLoggingCategory>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

using editingtest::EditingTest;

// Every line any category writes, with every debug level switched on, while it lives.
class EveryLogLine
{
public:
    EveryLogLine()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        lines() = QStringList();
        // Qt takes a plain function pointer here, so the lambda cannot capture anything; that is
        // why the lines go to a static list and not to a member.
        m_previous
            = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &,
                                        const QString &message) { lines().append(message); });
    }
    ~EveryLogLine()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    EveryLogLine(const EveryLogLine &) = delete;
    EveryLogLine &operator=(const EveryLogLine &) = delete;

    static QStringList &lines()
    {
        static QStringList collected;
        return collected;
    }

private:
    QtMessageHandler m_previous = nullptr;
};

class LogTest : public EditingTest
{ };

TEST_F(LogTest, TypedAndPastedTextNeverReachesTheLog)
{
    const QString secret = QStringLiteral("Zebrafish");
    {
        EveryLogLine log;
        typeKeys(secret + QStringLiteral(" - [] 1. "));
        participant().handleKeyStroke(secret);
        participant().replaceText(secret, 0, 0, 3, {});
        participant().replaceComposeText(secret, 2, SceneParticipant::ContinueComposingText);
        SceneClipboardText clip;
        clip.text = secret;
        participant().pasteText(clip, SceneParticipant::PasteMode::KeepStyle);
        clip.container = HtmlParser::parseHtml(
            QStringLiteral("<p><b>%1</b> <a href=\"https://x.example/?q=%1\">%1</a></p>")
                .arg(secret),
            scene::TextContainer::ImageToggle::Disabled);
        participant().pasteText(clip, SceneParticipant::PasteMode::MatchStyle);
        participant().setSelection(0, 4);
        participant().addTextStyleWithPayload(scene::CharacterStyle::Link,
                                              QStringLiteral("https://x.example/?q=") + secret);
        HtmlParser::exportHtml(text().convertToContainer());
        // With nothing captured, the loop at the end would pass without checking a single line.
        ASSERT_FALSE(EveryLogLine::lines().isEmpty());
    }
    // The word must really have arrived in the text, or its absence from the log would prove
    // nothing.
    ASSERT_TRUE(plain().contains(secret));
    for (const QString &line : EveryLogLine::lines())
        EXPECT_FALSE(line.contains(secret, Qt::CaseInsensitive)) << line.toStdString();
}

} // namespace
