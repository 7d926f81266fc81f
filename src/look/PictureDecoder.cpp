/*
 * Pulls a PNG out of memory through libpng and writes its rows directly into a software image.
 * decodePng owns the libpng structs and the image, decodeInto does the reading under setjmp and
 * answers false for anything it declines, and readFromMemory feeds it bytes from a moving
 * position. A false answer sends the same data to the framework's loader.
 */
#include "PictureDecoder.h"

#include <png.h>

#include <cstring>

namespace PictureDecoder
{
namespace
{
struct Source
{
    const unsigned char* data;
    size_t size, position;
};

void readFromMemory (png_structp png, png_bytep out, png_size_t length)
{
    auto& source = *static_cast<Source*> (png_get_io_ptr (png));

    // The position never passes the size, so the subtraction cannot wrap: at 96 of 100 bytes a
    // request for 8 fails against the 4 left. png_error does not return, so the copy is not
    // reached then.
    if (length > source.size - source.position)
        png_error (png, "truncated picture");

    std::memcpy (out, source.data + source.position, length);
    source.position += length;
}

// Everything that needs cleaning up lives outside the setjmp frame, so that a
// libpng error (longjmp) skips no destructor.
bool decodeInto (png_structp png, png_infop info, Source& source, juce::Image& image)
{
    // Any libpng error below lands here a second time with a nonzero value.
    if (setjmp (png_jmpbuf (png)))
        return false;

    png_set_read_fn (png, &source, readFromMemory);
    png_read_info (png, info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR (png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);

    const auto alpha = colourType == PNG_COLOR_TYPE_RGB_ALPHA;
    // The loop below reads each row once and expands nothing, so interlaced, palette, grey, 16-bit
    // and tRNS pictures are declined.
    if (depth != 8 || interlace != PNG_INTERLACE_NONE
        || (colourType != PNG_COLOR_TYPE_RGB && ! alpha) || png_get_valid (png, info, PNG_INFO_tRNS)
        || width == 0 || height == 0 || width > 16384 || height > 32768)
        return false;

    // The framework's pixels are B, G, R, A in memory on little-endian
    // machines; RGB images are B, G, R.
    png_set_bgr (png);
    // Left uncleared because every row gets overwritten; a picture that fails half way is not
    // returned.
    image = juce::Image (alpha ? juce::Image::ARGB : juce::Image::RGB, (int) width, (int) height,
                         false, juce::SoftwareImageType());
    const juce::Image::BitmapData lines (image, juce::Image::BitmapData::writeOnly);

    if (lines.pixelStride != (alpha ? 4 : 3))
        return false;

    for (int y = 0; y < (int) height; ++y)
    {
        auto* line = lines.getLinePointer (y);
        png_read_row (png, line, nullptr);

        // PNG stores straight alpha, while the framework's ARGB pixels are premultiplied: red 200
        // at alpha 128 becomes about 100.
        if (alpha)
            for (auto *p = reinterpret_cast<juce::PixelARGB*> (line), *end = p + width; p != end;
                 ++p)
                p->premultiply();
    }

    png_read_end (png, nullptr);
    return true;
}
} // namespace

juce::Image decodePng (const void* data, size_t size)
{
    static_assert (juce::PixelARGB::indexB == 0 && juce::PixelARGB::indexA == 3,
                   "the row layout assumes B, G, R, A pixels");
    static_assert (juce::PixelRGB::indexB == 0 && juce::PixelRGB::indexR == 2,
                   "the row layout assumes B, G, R pixels");

    auto* png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png != nullptr ? png_create_info_struct (png) : nullptr;
    Source source{ static_cast<const unsigned char*> (data), size, 0 };
    juce::Image image;
    const auto decoded = info != nullptr && decodeInto (png, info, source, image);
    // Reached after success and failure alike; libpng accepts the null pointers left by a failed
    // creation.
    png_destroy_read_struct (&png, &info, nullptr);

    if (decoded)
        return image;

    return juce::ImageFileFormat::loadFrom (data, size);
}
} // namespace PictureDecoder
