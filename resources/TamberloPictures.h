#pragma once

/** The machine's pictures and typefaces, embedded at build time by
    tools/picture_maker: the pictures are drawn by our own code (their names
    and sizes: tools/picture_maker/Pictures.cpp); the fonts are the files of
    free Debian font packages (resources/FONTS.md). */
namespace TamberloPictures
{
/** The PNG image of the named picture ("knob_ivory.png") and its size in
    bytes; nullptr and 0 when there is none. Any thread. */
const unsigned char* getPicture (const char* name, int& size);

/** The named font file ("LiberationSans-Regular.ttf") and its size in bytes;
    nullptr and 0 when there is none. Any thread. */
const unsigned char* getFont (const char* name, int& size);
} // namespace TamberloPictures
