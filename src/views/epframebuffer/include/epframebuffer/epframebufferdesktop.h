#pragma once

// The framebuffer of a desktop: shown in an ordinary window through a backing store. The
// image follows the pixel size of the window it is shown for and never shrinks; every swap
// repaints the whole window. Mono and Animation areas, one bit deep on a panel, are dithered.

#include "epframebuffer/epframebuffer.h"

#include <QBackingStore>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWindow>

#include <memory>

class EPFramebufferDesktop : public EPFramebuffer
{
    Q_OBJECT

public:
    // The diagnostics of the desktop framebuffer, read once from the environment.
    struct Settings
    {
        // Comma-separated capability words, "color" and "fgs".
        QString capabilities = QStringLiteral("color,fgs");
        // Every swapped region painted blue over the window, fading.
        bool damageOverlay = false;
        // The screen-mode regions of every swap outlined and tinted.
        bool screenModeMapOverlay = false;
        // Mono and Animation areas shown in grey like the rest.
        bool disableMonoDither = false;
        // The image keeps a device pixel ratio of 1.
        bool ignoreDevicePixelRatio = false;

        static const Settings &fromEnvironment();
    };

    static Capabilities parseCapabilities(const QString &words);

    EPFramebufferDesktop();
    explicit EPFramebufferDesktop(const Settings &settings);
    ~EPFramebufferDesktop() override;

    Backend backend() const override { return Backend::Desktop; }
    Capabilities capabilities() const override;
    void sync() override { }
    void showForWindow(QWindow *window) override;
    void hideForWindow(QWindow *window) override;

protected:
    void swapBuffers_impl(const QRegion &region, const EPScreenModeMap &map,
                          UpdateFlags flags) override;

private Q_SLOTS:
    void updateFramebuffer();

private:
    void fadeDamageOverlay();

    Settings m_settings;
    QPointer<QWindow> m_window;
    std::unique_ptr<QBackingStore> m_backingStore;
    QImage m_damageOverlay;
    QTimer m_fadeTimer;
};
