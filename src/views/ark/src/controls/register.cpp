/*
 * Connects the native types to a QML engine. setupDesignSystem() runs the steps in order, and the
 * engine must outlive none of the registered singletons, since these are process-wide while the
 * image provider and import paths belong to one engine.
 */
#include "ark/controls/register.h"

#include "ark/controls/arkimagedataprovider.h"
#include "ark/controls/arkimageinfo.h"
#include "ark/controls/arkimageprovider.h"
#include "ark/controls/fontextender.h"
#include "ark/controls/layers.h"
#include "ark/controls/textrules.h"
#include "ark/controls/tooltipbox.h"
#include "ark/tokens/settings.h"

#include <QQmlEngine>

namespace ark {

namespace controls {

void registerTypes(QQmlEngine *engine)
{
    // The engine takes ownership of the provider, so each call needs a new one.
    engine->addImageProvider(QStringLiteral("ArkImageProvider"), new ArkImageProvider);
    const char *uri = "ark.controls";
    qmlRegisterType<LayerItem>(uri, 1, 0, "LayerItem");
    qmlRegisterType<LayersModel>(uri, 1, 0, "LayersModel");
    qmlRegisterType<LayerAction>(uri, 1, 0, "LayerAction");
    qmlRegisterType<LayerToggleAction>(uri, 1, 0, "LayerToggleAction");
    qmlRegisterType<LayerActionsModel>(uri, 1, 0, "LayerActionsModel");
    qmlRegisterType<FontExtender>(uri, 1, 0, "FontExtender");
    // QML can name the type and read its values but not create one.
    qmlRegisterUncreatableType<ArkImageInfo>(
        uri, 1, 0, "arkImageInfo", QStringLiteral("Provided only by ArkImageDataProvider"));
    qRegisterMetaType<QList<ArkImageInfo>>();
    // Singleton instances outlive every engine; nothing deletes them.
    static ArkImageDataProvider *const dataProvider = new ArkImageDataProvider;
    qmlRegisterSingletonInstance(uri, 1, 0, "ArkImageDataProvider", dataProvider);
    qmlRegisterType<ArkUtils>(uri, 1, 0, "Utils");
    qmlRegisterType<TooltipBox>(uri, 1, 0, "TooltipBox");
    static TextRules *const textRules = new TextRules;
    qmlRegisterSingletonInstance(uri, 1, 0, "TextRules", textRules);
    // Gives the type no QML name: it is reached through a TooltipBox's border property, which
    // needs the type to be known.
    qmlRegisterAnonymousType<TooltipBoxBorder>(uri, 1);
}

} // namespace controls

void registerIcons(QQmlEngine *engine)
{
    engine->addImportPath(QStringLiteral("qrc:/ark-imports/"));
}

void setupDesignSystem(QQmlEngine *engine)
{
    // Added separately from "qrc:/ark-imports/", so modules directly below the tokens directory
    // can be found as well.
    engine->addImportPath(QStringLiteral("qrc:/ark-imports/tokens"));
    tokens::registerTypes(engine);
    controls::registerTypes(engine);
    registerIcons(engine);
}

} // namespace ark
