#pragma once

// What the parts of the template parser share.

#include "templates/templateexpression.h"
#include "templates/templateparser-limits.h"

#include "scene/templates/pagetemplate.h"

#include <QJsonObject>
#include <QJsonValue>

namespace scene::templates {

// ok false: the parse fails; ok with no item: the item is invisible and left out.
struct Parser::Parsed
{
    bool ok = false;
    ItemPtr item;
};

} // namespace scene::templates
