// The program's catalogues at run time: QML texts follow a change of language, and the
// English catalogue gives the plural forms the source texts only hint at.

#include "ark/controls/register.h"
#include "localization/languagesettings.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

namespace {

using pefm::libs::localization::LanguageSettings;

QStringList textsIn(QObject *root)
{
    QStringList texts;
    for (QObject *object : root->findChildren<QObject *>()) {
        const QVariant text = object->property("text");
        if (text.isValid())
            texts.append(text.toString());
    }
    return texts;
}

TEST(Catalogues, TextsFollowTheLanguage)
{
    struct Row
    {
        const char *language;
        QString cancel;
        QString trash;
        QString oneFile;
        QString threePages;
    };
    const std::vector<Row> rows = {
        {"en", "Cancel", "Trash", "Importing 1 file", "3 pages"},
        {"de", "Abbrechen", "Papierkorb", "1 Datei wird importiert", "3 Seiten"},
        {"fr", "Annuler", "Corbeille", "Importation de 1 fichier", "3 pages"},
        {"es", "Cancelar", "Papelera", "Importando 1 archivo", "3 páginas"},
    };
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    ark::setupDesignSystem(&engine);
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import client.elements
import common
Item {
    property alias header: naming
    property string trash: Values.filterTitle(Values.filter.Trashed)
    NamingHeader { id: naming }
    PageOverviewHeader { objectName: "overview"; pageCount: 3 }
    ImportProgress { objectName: "progress"; count: 1 }
})",
                      QUrl("qrc:/catalogue-test.qml"));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto *naming = root->property("header").value<QObject *>();
    auto *overview = root->findChild<QObject *>("overview");
    auto *progress = root->findChild<QObject *>("progress");
    ASSERT_TRUE(naming && overview && progress);

    LanguageSettings settings;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.language);
        ASSERT_TRUE(settings.setLanguageCode(row.language));
        engine.retranslate();
        EXPECT_EQ(naming->property("cancelText").toString().toStdString(),
                  row.cancel.toStdString());
        EXPECT_EQ(root->property("trash").toString().toStdString(), row.trash.toStdString());
        EXPECT_TRUE(textsIn(progress).contains(row.oneFile))
            << textsIn(progress).join(" | ").toStdString();
        EXPECT_TRUE(textsIn(overview).contains(row.threePages))
            << textsIn(overview).join(" | ").toStdString();
    }
}

} // namespace
