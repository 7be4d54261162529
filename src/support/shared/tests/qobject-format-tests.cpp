/*
 * Checks the text that formatQObject() and the fmt formatter give for a QObject: the class name,
 * the address in hexadecimal and, once one is set, the object name in quotes. The expected address
 * is taken from the view itself, as it differs between runs.
 */
#include "shared/qobject-format.h"

#include "shared/log.h"

#include <gtest/gtest.h>

namespace {

class FormatProbeView : public QObject
{
    Q_OBJECT
};

std::string addressText(const void *address)
{
    return fmt::format("0x{:x}", reinterpret_cast<std::uintptr_t>(address));
}

TEST(QObjectText, ClassAddressAndQuotedName)
{
    FormatProbeView view;
    const std::string address = addressText(&view);
    EXPECT_EQ(formatQObject(&view), "FormatProbeView(" + address + ")");
    EXPECT_EQ(fmt::format("{}: created", view), "FormatProbeView(" + address + "): created");

    view.setObjectName(QStringLiteral("view1"));
    EXPECT_EQ(formatQObject(&view), "FormatProbeView(" + address + ", name = \"view1\")");
    // Seen as a plain QObject, the view must still give its own class name.
    const QObject &asBase = view;
    EXPECT_EQ(FORMAT_TEXT("{}", asBase), formatQObject(&view));

    // The quote and the line break must come out escaped, which keeps the text on one line.
    view.setObjectName(QStringLiteral("a\"b\nc"));
    EXPECT_EQ(formatQObject(&view), "FormatProbeView(" + address + ", name = \"a\\\"b\\nc\")");

    EXPECT_EQ(formatQObject(nullptr), "QObject(0x0)");
}

} // namespace

#include "qobject-format-tests.moc"
