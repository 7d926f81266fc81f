// The framework's X11 declarations: this file only, outside the unity units
// and the precompiled header, so that Xlib's macros reach nothing else.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "X11WindowTitle.h"

void X11WindowTitle::set (juce::Component& window, const juce::String& title)
{
    auto* peer = window.getPeer();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (peer == nullptr || display == nullptr)
        return;

    auto* x = juce::X11Symbols::getInstance();
    const auto handle = (::Window) peer->getNativeHandle();
    const auto* bytes = reinterpret_cast<const unsigned char*> (title.toRawUTF8());
    const auto length = (int) title.getNumBytesAsUTF8();

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    const auto utf8 = x->xInternAtom (display, "UTF8_STRING", False);

    for (const auto* property : { "_NET_WM_NAME", "_NET_WM_ICON_NAME" })
        x->xChangeProperty (display, handle, x->xInternAtom (display, property, False), utf8, 8,
                            PropModeReplace, bytes, length);

    x->xFlush (display);
}
