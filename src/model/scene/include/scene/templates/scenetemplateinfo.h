#pragma once

// What a page's template is, as the template resolver gives it: a built-in or imported
// template with files on disk, or a user template whose content comes from a function.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

struct SceneTemplateInfo
{
    // A raster image of the template; empty when there is none.
    QString imagePath;
    QString svgPath;
    // 1 for a landscape template.
    std::int32_t landscape = 0;
    // A JSON template (".template").
    QString templatePath;
    // The JSON content of a user template that has no file; may be unset.
    std::function<QByteArray()> contentProvider;
    // As the page map stores it, e.g. "P Grid large".
    QString name;

    bool isEmpty() const
    {
        return imagePath.isEmpty() && svgPath.isEmpty() && templatePath.isEmpty() && name.isEmpty()
            && !contentProvider;
    }

    // The content provider is not compared.
    friend bool operator==(const SceneTemplateInfo &a, const SceneTemplateInfo &b)
    {
        return a.imagePath == b.imagePath && a.svgPath == b.svgPath && a.landscape == b.landscape
            && a.templatePath == b.templatePath && a.name == b.name;
    }
};
