/*
 * Keeps the bounds of the controls for both looks in one table and maps the fixed design space to
 * a window of a given size. boundsOf and nameOf use the Control value as the row number, so the
 * table and the enum must stay in the same order. machineTransform takes its scale from
 * machineScale, and overlayTransform is told the scale in use to work out how far a panel must
 * grow. Nothing here changes at run time, so the calls need no order.
 */
#include "EditorLayout.h"

namespace
{
// Rows are filled by position: x, y, width and height for the vintage look, then the same four for
// the flat one.
struct Placement
{
    const char* name;
    int vx, vy, vw, vh; // vintage
    int fx, fy, fw, fh; // flat
};

// The flat console ends at 1120, inside the 1133 high design, so that its
// masking-tape row below the faders is on screen.
// clang-format off
constexpr Placement placements[] = {
    { "console",        122,  85, 760, 1020,   30,   30, 960, 1090 },
    { "masterFader",    249, 145,  44,  150,  175,   90,  54,  150 },
    { "masterFx",       125, 300, 180,   24,   33,  260, 174,   28 },
    { "pageTracks",     125, 330, 180,   24,   33,  295, 174,   28 },
    { "midiLearn",     1472,  20,  90,   22, 1540,   35, 120,   32 },
    { "eject",         1367,  20, 100,   22, 1408,   35, 120,   32 },
    { "mixdown",        782,  10, 140,   32, 1530,  912, 140,   32 },
    { "counter",       1187, 454, 110,   32, 1285,  430, 120,   34 },
    { "rtz",           1039, 500,  50,   35, 1058,  480,  65,   50 },
    { "zero",          1097, 500,  50,   35, 1143,  480,  65,   50 },
    { "rew",           1163, 500,  50,   35, 1228,  480,  65,   50 },
    { "stop",          1221, 500,  50,   35, 1313,  480,  65,   50 },
    { "play",          1279, 500,  50,   35, 1398,  480,  65,   50 },
    { "rec",           1337, 500,  50,   35, 1483,  480,  65,   50 },
    { "ff",            1395, 500,  50,   35, 1568,  480,  65,   50 },
    { "varispeed",      947, 585,  65,   65, 1065,  585,  90,   90 },
    { "wow",           1122, 585,  65,   65, 1215,  585,  90,   90 },
    { "flutter",       1297, 585,  65,   65, 1365,  585,  90,   90 },
    { "drive",         1472, 585,  65,   65, 1515,  585,  90,   90 },
    { "age",            947, 695,  65,   65, 1065,  735,  90,   90 },
    { "noise",         1122, 695,  65,   65, 1215,  735,  90,   90 },
    { "digitalFinger", 1297, 695,  65,   65, 1365,  735,  90,   90 },
    { "time",          1472, 695,  65,   65, 1515,  735,  90,   90 },
    { "format",        1192, 173, 100,   24, 1288,  158, 100,   24 },
    { "tapeStrip",      896, 895, 681,   70, 1020, 1010, 640,  100 },
    { "cursorTool",     900, 850,  35,   28,  997,  964,  36,   28 },
    { "brushTool",      938, 850, 102,   28, 1037,  964, 100,   28 },
    { "clearDefects",  1043, 850,  32,   28, 1141,  964,  36,   28 },
    { "click",         1097, 850,  42,   28, 1193,  964,  44,   28 },
    { "monitor",       1142, 850,  42,   28, 1241,  964,  44,   28 },
    { "wave",          1187, 850,  42,   28, 1289,  964,  44,   28 },
    { "zoom",          1190, 810,  36,   36, 1292,  920,  38,   38 },
    { "punch",         1247, 850,  50,   28, 1453,  964,  48,   28 },
    { "sos",           1300, 850,  50,   28, 1401,  964,  48,   28 },
    { "wear",          1353, 850,  50,   28, 1349,  964,  48,   28 },
    { "degradeRate",   1360, 810,  36,   36, 1354,  920,  38,   38 },
    { "loopClear",     1425, 850,  32,   28, 1517,  964,  36,   28 },
    { "loopIn",        1460, 850,  32,   28, 1557,  964,  36,   28 },
    { "loopOut",       1495, 850,  32,   28, 1597,  964,  36,   28 },
    { "loop",          1530, 850,  42,   28, 1637,  964,  46,   28 },
};
// clang-format on

static_assert (std::size (placements) == (size_t) EditorLayout::numControls,
               "one placement per control");
} // namespace

namespace EditorLayout
{
juce::Rectangle<int> boundsOf (Control control, Look look) noexcept
{
    // The static_assert above checks only the number of rows, so a control added to the enum needs
    // its row at the same position. numControls itself is not a valid argument, as it lies one
    // past the last row.
    const auto& p = placements[(size_t) control];
    return look == Look::vintage ? juce::Rectangle<int> (p.vx, p.vy, p.vw, p.vh)
                                 : juce::Rectangle<int> (p.fx, p.fy, p.fw, p.fh);
}

const char* nameOf (Control control) noexcept
{
    return placements[(size_t) control].name;
}

float machineScale (int width, int height) noexcept
{
    // The smaller ratio wins, so both sides fit: a window of 1699 x 2266 has ratios 1 and 2 and
    // gives 1.
    return juce::jmin ((float) height / (float) designHeight, (float) width / (float) designWidth);
}

juce::AffineTransform machineTransform (int width, int height) noexcept
{
    const auto scale = machineScale (width, height);
    // The shift comes after the scaling and is therefore in window pixels. At 3398 x 1133 the
    // scale is 1 and x moves by (3398 - 1699) / 2 = 849.5.
    return juce::AffineTransform::scale (scale).translated (
        ((float) width - (float) designWidth * scale) / 2.0f,
        ((float) height - (float) designHeight * scale) / 2.0f);
}

juce::Rectangle<int> centredIn (juce::Rectangle<int> area, int width, int height) noexcept
{
    return juce::Rectangle<int> (width, height).withCentre (area.getCentre());
}

juce::AffineTransform overlayTransform (juce::Rectangle<int> bounds, float scale,
                                        float leastScale) noexcept
{
    // Both values are divisors below; the identity leaves the panel as it is.
    if (bounds.isEmpty() || scale <= 0.0f)
        return {};

    // The machine fills its window one way: the panel may grow until it fills the design space.
    const auto whole = juce::jmin ((float) designWidth / (float) bounds.getWidth(),
                                   (float) designHeight / (float) bounds.getHeight());
    // At scale 0.5 with leastScale 0.8 a 400 x 300 panel grows by 1.6. One of 1200 x 900 asks for
    // the same but stops at 1133 / 900, about 1.26. The outer jmax keeps a panel from shrinking.
    const auto enlarged = juce::jmax (1.0f, juce::jmin (leastScale / scale, whole));
    const auto centre = bounds.toFloat().getCentre();
    return juce::AffineTransform::scale (enlarged, enlarged, centre.x, centre.y);
}

float counterFontHeight (Look look) noexcept
{
    return look == Look::vintage ? 22.0f : 26.0f;
}
} // namespace EditorLayout
