#pragma once

/** The sounds embedded in the program, made at build time by tools/sound_maker:
    "button_click.wav", "solenoid_thunk.wav", "button_stop.wav" (stereo 24-bit
    44.1 kHz WAV images). */
namespace TamberloResources
{
/** The image of the named resource and its size in bytes; nullptr and 0 when
    there is none. Any thread. */
const unsigned char* getNamedResource (const char* name, int& size);
} // namespace TamberloResources
