#pragma once

// The descriptive keys of a custom template's ".template" file, beside the drawing keys
// that the page-template parser reads: name, author, versions, categories, orientation,
// the screens it was made for, and its icon as Base64 text.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>

struct TemplateMetadata
{
    enum Orientation { Portrait = 0, Landscape = 1, Unspecified = 2 };

    QString name;
    QString author;
    QString templateVersion;
    std::int32_t formatVersion = 0;
    QStringList categories;
    Orientation orientation = Unspecified;
    QStringList supportedScreens;

    // Keys of the wrong type read as empty, 0 or Unspecified; never fails.
    static TemplateMetadata fromJson(const QJsonObject &object);
};

// The icon's bytes from "iconData"; empty when there is none.
QByteArray templateIconData(const QJsonObject &object);
