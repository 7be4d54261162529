#pragma once

// The text that log messages give a QObject: "SceneView(0x55d0c0a1b2c0)", with the object
// name when it has one: "SceneView(0x55d0c0a1b2c0, name = \"view1\")"; a null pointer is
// "QObject(0x0)". The formatting library refuses pointers other than void pointers, so a
// pointer goes through formatQObject and an object formats directly:
//
//     LOG_INFO(lcView, "{}: created", *this);
//     LOG_INFO(lcView, "{}: parent changed", formatQObject(parent));

#include <QObject>

#include <fmt/format.h>

#include <string>
#include <type_traits>

std::string formatQObject(const QObject *object);

template<typename T>
struct fmt::formatter<T, char, std::enable_if_t<std::is_base_of_v<QObject, T>>>
{
    constexpr auto parse(format_parse_context &context) { return context.begin(); }

    auto format(const QObject &object, format_context &context) const
    {
        const std::string text = formatQObject(&object);
        return std::copy(text.begin(), text.end(), context.out());
    }
};
