#pragma once

// The keyboard and the mouse of the test's X server, through its test extension, so that
// keys and drags reach the program's windows as a person's would; and the program's top-level
// windows as the X server knows them (title, place, size). The extension's library has no
// development files here: its functions are looked up at run time.

#include <QElapsedTimer>
#include <QLibrary>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTest>

#include <cstdlib>
#include <initializer_list>

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace windowtest {

struct XWindowInfo
{
    unsigned long id = 0;
    QString title;
    QRect geometry;
};

class XInput
{
public:
    XInput()
    {
        m_display = XOpenDisplay(nullptr);
        const QString library = QStringLiteral("libXtst.so.6");
        m_fakeKey = reinterpret_cast<FakeKey>(QLibrary::resolve(library, "XTestFakeKeyEvent"));
        m_fakeButton
            = reinterpret_cast<FakeButton>(QLibrary::resolve(library, "XTestFakeButtonEvent"));
        m_fakeMotion
            = reinterpret_cast<FakeMotion>(QLibrary::resolve(library, "XTestFakeMotionEvent"));
    }
    ~XInput()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    XInput(const XInput &) = delete;
    XInput &operator=(const XInput &) = delete;

    bool isReady() const { return m_display && m_fakeKey && m_fakeButton && m_fakeMotion; }

    void focus(unsigned long window)
    {
        XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
        // A sync, not a flush: once it returns the server has done the request, so the
        // events that follow reach the program after it, in order, however slow it is.
        XSync(m_display, False);
    }

    void type(const QString &text)
    {
        // Characters whose key has a name of its own, and whether Shift makes them on a US
        // keyboard.
        static const struct
        {
            char c;
            KeySym symbol;
            bool shifted;
        } named[] = {
            {'-', XK_minus, false}, {'/', XK_slash, false}, {'.', XK_period, false},
            {' ', XK_space, false}, {'_', XK_minus, true},  {'~', XK_grave, true},
        };
        for (const QChar c : text) {
            bool shifted = c.isUpper();
            KeySym symbol = XStringToKeysym(QString(c.toLower()).toLatin1().constData());
            for (const auto &key : named) {
                if (c == QLatin1Char(key.c)) {
                    symbol = key.symbol;
                    shifted = key.shifted;
                }
            }
            if (shifted)
                press(XK_Shift_L, true);
            press(symbol, true);
            press(symbol, false);
            if (shifted)
                press(XK_Shift_L, false);
        }
    }

    void pressKey(KeySym symbol)
    {
        press(symbol, true);
        press(symbol, false);
    }
    // A key with modifiers held, as for a shortcut ("Ctrl+I": {XK_Control_L}, XK_i).
    void pressChord(std::initializer_list<KeySym> modifiers, KeySym symbol)
    {
        for (const KeySym modifier : modifiers)
            press(modifier, true);
        pressKey(symbol);
        for (const KeySym modifier : modifiers)
            press(modifier, false);
    }
    void pressReturn() { pressKey(XK_Return); }
    void pressEscape() { pressKey(XK_Escape); }

    // Screen coordinates.
    void moveTo(QPoint at)
    {
        m_fakeMotion(m_display, -1, at.x(), at.y(), 0);
        XSync(m_display, False);
        QTest::qWait(15);
    }
    void click(QPoint at, unsigned int button = 1)
    {
        // The program takes a second click at the same place within its double-click time
        // for a double click: a click of its own waits until that time has passed.
        if (m_lastClickAt == at && m_lastClick.isValid()) {
            const qint64 left = kDoubleClickMs - m_lastClick.elapsed();
            if (left > 0)
                QTest::qWait(int(left));
        }
        moveTo(at);
        this->button(button, true);
        this->button(button, false);
        m_lastClickAt = at;
        m_lastClick.start();
    }
    // A click with modifiers held ("Ctrl+click": {XK_Control_L}).
    void clickWith(std::initializer_list<KeySym> modifiers, QPoint at)
    {
        for (const KeySym modifier : modifiers)
            press(modifier, true);
        click(at);
        for (const KeySym modifier : modifiers)
            press(modifier, false);
    }
    // The four button events go to the server at once, which stamps them with one time: sent
    // one by one with a pause after each, a test starved of the processor on a loaded machine
    // now and then paused longer than the double-click time between them, and the program
    // took two clicks.
    void doubleClick(QPoint at)
    {
        moveTo(at);
        for (int i = 0; i < 4; ++i)
            m_fakeButton(m_display, 1, i % 2 == 0 ? True : False, 0);
        XSync(m_display, False);
        QTest::qWait(20);
        m_lastClickAt = at;
        m_lastClick.start();
    }
    // Wheel notches at a point: positive turns towards the person (down), negative away; the
    // modifiers are held meanwhile ({XK_Control_L} to zoom).
    void wheel(QPoint at, int notches, std::initializer_list<KeySym> modifiers = {})
    {
        moveTo(at);
        for (const KeySym modifier : modifiers)
            press(modifier, true);
        const unsigned int which = notches > 0 ? 5 : 4;
        for (int i = 0; i < std::abs(notches); ++i) {
            button(which, true);
            button(which, false);
        }
        for (const KeySym modifier : modifiers)
            press(modifier, false);
    }
    // A press of the left button held at one point for a while, without moving: a tap when
    // short.
    void hold(QPoint at, int milliseconds)
    {
        moveTo(at);
        button(1, true);
        QTest::qWait(milliseconds);
        button(1, false);
    }
    // A stroke from one point to another in small steps, as a hand moves.
    void drag(QPoint from, QPoint to, int steps = 30)
    {
        moveTo(from);
        button(1, true);
        for (int i = 1; i <= steps; ++i)
            moveTo(from + (to - from) * i / steps);
        button(1, false);
    }

    // A stroke through the points (screen coordinates) with the button held, as a pen
    // writes it.
    void stroke(const QList<QPoint> &points)
    {
        if (points.isEmpty())
            return;
        strokeHeld(points);
        releaseButton();
    }

    // A stroke through the points whose button stays held at its end, to see what shows
    // while it is drawn; releaseButton() ends it.
    void strokeHeld(const QList<QPoint> &points)
    {
        if (points.isEmpty())
            return;
        moveTo(points.constFirst());
        button(1, true);
        for (qsizetype i = 1; i < points.size(); ++i)
            moveTo(points.at(i));
    }
    void releaseButton() { button(1, false); }

    // The mapped top-level windows with their titles and places on the screen.
    QList<XWindowInfo> topLevelWindows()
    {
        QList<XWindowInfo> windows;
        Window root = 0;
        Window parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
            return windows;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(m_display, children[i], &attributes)
                || attributes.map_state != IsViewable)
                continue;
            char *name = nullptr;
            QString title;
            if (XFetchName(m_display, children[i], &name) && name) {
                title = QString::fromUtf8(name);
                XFree(name);
            }
            windows.append(
                {children[i], title,
                 QRect(attributes.x, attributes.y, attributes.width, attributes.height)});
        }
        if (children)
            XFree(children);
        return windows;
    }

    // With no window manager, windows stay where the program put them.
    void move(unsigned long window, QPoint to)
    {
        XMoveWindow(m_display, window, to.x(), to.y());
        XSync(m_display, False);
    }

    // A new size, as a person drags the window's corner under a window manager.
    void resize(unsigned long window, QSize to)
    {
        XResizeWindow(m_display, window, static_cast<unsigned int>(to.width()),
                      static_cast<unsigned int>(to.height()));
        XSync(m_display, False);
    }

    // Brings the window over the others, as a click on it would under a window manager.
    void raise(unsigned long window)
    {
        XRaiseWindow(m_display, window);
        XSync(m_display, False);
    }

    // What a window manager's close button sends: the window's own request to be closed,
    // which the program may act on as it likes.
    void requestClose(unsigned long window)
    {
        const Atom protocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, window, False, NoEventMask, &event);
        XSync(m_display, False);
    }

    unsigned long focusedWindow()
    {
        Window focused = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focused, &revert);
        return focused;
    }

    QString title(unsigned long window)
    {
        for (const XWindowInfo &info : topLevelWindows()) {
            if (info.id == window)
                return info.title;
        }
        return {};
    }

private:
    using FakeKey = int (*)(Display *, unsigned int, Bool, unsigned long);
    using FakeButton = int (*)(Display *, unsigned int, Bool, unsigned long);
    using FakeMotion = int (*)(Display *, int, int, int, unsigned long);

    void press(KeySym symbol, bool down)
    {
        m_fakeKey(m_display, XKeysymToKeycode(m_display, symbol), down ? True : False, 0);
        XSync(m_display, False);
        QTest::qWait(20);
    }
    void button(unsigned int which, bool down)
    {
        m_fakeButton(m_display, which, down ? True : False, 0);
        XSync(m_display, False);
        QTest::qWait(20);
    }

    Display *m_display = nullptr;
    FakeKey m_fakeKey = nullptr;
    FakeButton m_fakeButton = nullptr;
    FakeMotion m_fakeMotion = nullptr;
    // Qt's double-click time with no desktop settings to say otherwise, and some more.
    static constexpr qint64 kDoubleClickMs = 500;
    QPoint m_lastClickAt {-1, -1};
    QElapsedTimer m_lastClick;
};

} // namespace windowtest
