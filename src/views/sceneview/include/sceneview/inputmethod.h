#pragma once

// A device input-method service for one scene view: it follows the view's focus, shows and
// hides an on-screen keyboard and reports the text input's focus and the keyboard's state.
// The desktop has none (the view then uses Qt's platform input method); a device build
// derives from this. GUI thread only.

#include <QObject>

class SceneView;

class InputMethod : public QObject
{
    Q_OBJECT

public:
    explicit InputMethod(SceneView *view) : m_view(view) { }

    // The view calls it from its destructor; afterwards the object holds no view.
    virtual void detach() { m_view = nullptr; }
    virtual void focusIn() = 0;
    virtual void focusOut() = 0;
    virtual void showKeyboard() = 0;
    virtual void hideKeyboard() = 0;

    SceneView *view() const { return m_view; }
    // A SceneView::KeyboardVisibility value: hidden 0, requested 1, visible 2.
    int keyboardVisibility() const { return m_keyboardVisibility; }
    bool hasFocus() const { return m_focus; }

Q_SIGNALS:
    void focusChanged();
    void keyboardVisibilityChanged();

protected:
    void setFocus(bool focus)
    {
        if (focus == m_focus)
            return;
        m_focus = focus;
        Q_EMIT focusChanged();
    }
    void setKeyboardVisibility(int visibility)
    {
        if (visibility == m_keyboardVisibility)
            return;
        m_keyboardVisibility = visibility;
        Q_EMIT keyboardVisibilityChanged();
    }

private:
    SceneView *m_view;
    int m_keyboardVisibility = 0;
    bool m_focus = false;
};
