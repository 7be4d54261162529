/*
 * Checks that the input method signals focus and keyboard visibility only when the value really
 * changes, and that detaching clears its view.
 */
#include "sceneview/inputmethod.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class RecordingInputMethod : public InputMethod
{
public:
    using InputMethod::InputMethod;
    void focusIn() override { setFocus(true); }
    void focusOut() override { setFocus(false); }
    void showKeyboard() override { setKeyboardVisibility(2); }
    void hideKeyboard() override { setKeyboardVisibility(0); }
};

SceneView *someView()
{
    static int storage;
    return reinterpret_cast<SceneView *>(&storage);
}

TEST(InputMethod, ChangesAreSignalledOnceAndDetachDropsTheView)
{
    RecordingInputMethod method(someView());
    EXPECT_EQ(method.keyboardVisibility(), 0);
    EXPECT_FALSE(method.hasFocus());
    QSignalSpy focus(&method, &InputMethod::focusChanged);
    QSignalSpy keyboard(&method, &InputMethod::keyboardVisibilityChanged);
    method.focusIn();
    method.focusIn();
    method.showKeyboard();
    method.showKeyboard();
    method.hideKeyboard();
    // The repeated calls set the value already held and add no signal. Focus goes from false to
    // true once; the visibility goes 0, 2, 2, 0, which makes two changes.
    EXPECT_EQ(focus.count(), 1);
    EXPECT_EQ(keyboard.count(), 2);
    EXPECT_EQ(method.view(), someView());
    method.detach();
    EXPECT_EQ(method.view(), nullptr);
}

} // namespace
