/*
 * Copies a rectangle of the root window into a JUCE image over a display connection of its own,
 * which it closes before returning. An empty area or a missing display gives a null image.
 */
#include "ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

juce::Image captureScreenArea (juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return {};

    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return {};

    XSync (display, False);
    auto* x = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                         (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes,
                         ZPixmap);
    juce::Image image;

    if (x != nullptr)
    {
        image = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        for (int py = 0; py < area.getHeight(); ++py)
            for (int px = 0; px < area.getWidth(); ++px)
            {
                // The shifts expect 8 bits per channel, with red on top and blue at the bottom:
                // 0x336699 becomes red 0x33, green 0x66 and blue 0x99.
                const auto p = XGetPixel (x, px, py);
                data.setPixelColour (px, py,
                                     juce::Colour ((juce::uint8) ((p & x->red_mask) >> 16),
                                                   (juce::uint8) ((p & x->green_mask) >> 8),
                                                   (juce::uint8) (p & x->blue_mask)));
            }

        // The pixels have been copied by now, so the image returned does not depend on this one.
        XDestroyImage (x);
    }

    XCloseDisplay (display);
    return image;
}
