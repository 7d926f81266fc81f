#pragma once

#include <juce_graphics/juce_graphics.h>

/** Decodes our embedded 8-bit RGB and RGBA PNG pictures straight into the
    framework's image lines, row by row: no whole-picture temporary and one
    pass over the pixels, which halves the memory traffic of the framework's
    loader on 3000 x 2000 pictures. Any other PNG goes to the framework's
    loader. Any thread. */
namespace PictureDecoder
{
juce::Image decodePng (const void* data, size_t size);
} // namespace PictureDecoder
