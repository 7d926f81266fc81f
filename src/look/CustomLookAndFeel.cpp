/*
 * Draws keys, faders, knobs, menus, alerts and small controls of a JUCE interface from embedded
 * PNG pictures, with drawn shapes or the framework's own painting where a picture is not valid.
 * Pictures are decoded on several threads and put in JUCE's image cache by the thread that
 * collects them; the early set is fetched at construction, the late set when late() is first asked
 * for it. Button painting comes in pairs: background and text each work out the same route from
 * the button's id, place and pictures, so the two must be changed together. Caption colours go
 * through ColourContrast, measured against the shades that lie behind them, with a halo where no
 * single shade reads. The shades drawKey paints are computed again by readableOnKey and
 * drawKeyText, so their factors must stay equal in all three.
 */
#include "CustomLookAndFeel.h"

#include "AlertParts.h"
#include "ColourContrast.h"
#include "ColourSteps.h"
#include "FileChooserParts.h"
#include "MachineFonts.h"
#include "ModernLookAndFeel.h"
#include "PictureDecoder.h"
#include "TamberloPictures.h"
#include "TextSizes.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <future>
#include <thread>
#include <utility>

namespace
{
// Besides being the default button colour, this replaces faces that paintedFace rejects and
// colours chosen files, the alert's title strip and the progress bar, so a change here shows in
// all of them.
constexpr juce::uint32 keyFace = 0xffd0c0b0;
// Counts the closing "and N more" line too: a longer body keeps nine of its own lines.
constexpr int maxBodyLines = 10;

// A pressed key's caption: black or white where its shade cannot reach this.
constexpr float pressedKeyRatio = 7.0f;

// The pictures decodePictures can prepare ahead. A name missing here still loads through
// embeddedPicture, but singly, on the thread that asks for it. A new late picture must also be
// named in setOf, or it is decoded with the early set.
const char* const embeddedPictureNames[] = {
    "knob_ivory.png",   "knob_grey.png",      "knob_green.png",   "fader_cap.png",
    "thumb_glass.png",  "key_small_off.png",  "key_small_on.png", "reel_flange.png",
    "play_off.png",     "play_on.png",        "stop_off.png",     "stop_on.png",
    "rec_off.png",      "rec_on.png",         "rew_off.png",      "rew_on.png",
    "ff_off.png",       "ff_on.png",          "rtz_off.png",      "rtz_on.png",
    "zero_off.png",     "zero_on.png",        "glass_cover.png",  "chassis.png",
    "masking_tape.png", "tape_room_wall.png",
};

using ColourSteps::brightened;
using ColourSteps::scaled;

// Tells the button methods to draw a key instead of stretching the small key picture. The search
// goes up through the parents, so the answer can change when a component is moved to another
// parent.
bool liesInDialog (const juce::Component& c)
{
    if (c.findParentComponentOfClass<juce::AlertWindow>() != nullptr
        || c.findParentComponentOfClass<juce::AudioDeviceSelectorComponent>() != nullptr)
        return true;

    // Only the nearest enclosing DocumentWindow is looked at, and it is known by its name:
    // renaming that window without changing this text would give its buttons the picture keys.
    const auto* window = c.findParentComponentOfClass<juce::DocumentWindow>();
    return window != nullptr && window->getName() == "Plugin Manager";
}

/** The face drawKey paints for a key of colour `face`: a dark or see-through
    one takes the machine's own key colour. */
juce::Colour paintedFace (juce::Colour face)
{
    // Lightness is the mean of the largest and smallest component: 0xff151515 gives 21 / 255,
    // about 0.08, and is replaced, while keyFace itself gives (208 + 176) / 2 / 255, about 0.75.
    // isTransparent is true at alpha 0 alone, so a half transparent light face is kept as it is.
    return face.getLightness() < 0.4f || face.isTransparent() ? juce::Colour (keyFace) : face;
}

// The face's gradient runs on under the halo's soft outer edge.
constexpr float pictureHaloRatio = 7.0f;

/** A caption over a key picture: the nearest shade of `text` that reads on
    the face across the picture's middle, where captions sit, and with a halo
    where the face's gradient leaves none that reads on all of it. */
void drawOnPicture (juce::Graphics& g, const juce::String& caption, juce::Rectangle<int> area,
                    const juce::Font& font, juce::Colour text, const juce::Image& picture,
                    int maxLines)
{
    // Takes fractions of the picture's size, so the same points serve a picture of any resolution.
    // The casts round down, which keeps fractions below 1 inside the picture.
    const auto at = [&picture] (float x, float y)
    {
        return picture.getPixelAt ((int) (x * (float) picture.getWidth()),
                                   (int) (y * (float) picture.getHeight()));
    };
    const juce::Colour grounds[] = { at (0.3f, 0.35f), at (0.5f, 0.35f), at (0.7f, 0.35f),
                                     at (0.5f, 0.5f),  at (0.3f, 0.65f), at (0.5f, 0.65f),
                                     at (0.7f, 0.65f) };
    // Contrast is defined for opaque colours, so the shade is chosen at full alpha and the
    // caption's own alpha is put back when it is drawn. A disabled key's faded caption therefore
    // gets the same shade as an enabled one.
    const auto colour = ColourContrast::nearestReadable (
        text.withAlpha (1.0f),
        { grounds[0], grounds[1], grounds[2], grounds[3], grounds[4], grounds[5], grounds[6] },
        ColourContrast::readableSmallText);
    // Finds the sampled ground on which the chosen shade stands out least. That one is handed on
    // as the fill behind the caption, since a halo that helps there is needed least on the other
    // points.
    auto worst = grounds[0];

    for (const auto ground : grounds)
        if (ColourContrast::ratio (colour, ground) < ColourContrast::ratio (colour, worst))
            worst = ground;

    ModernLookAndFeel::drawFittedOnFill (g, caption, area, font,
                                         colour.withAlpha (text.getFloatAlpha()),
                                         worst.withAlpha (1.0f), maxLines, pictureHaloRatio, false);
}

/** Where the framework lays out a key's caption in `font`; empty where the
    key is too narrow for one. */
juce::Rectangle<int> captionArea (const juce::TextButton& button, const juce::Font& font)
{
    // Traced for a free-standing 60 x 24 key with a 14 px font: yIndent is min (4, 7) = 4,
    // cornerSize 12, fontHeight 8, and both indents min (8, 2 + 12 / 2) = 8, which leaves an area
    // of 44 x 16 at (8, 4). A key joined on its left gets 2 + 12 / 4 = 5 there, so its caption
    // starts nearer the joint.
    const auto yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const auto cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const auto fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    const auto leftIndent =
        juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const auto rightIndent =
        juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const auto textWidth = button.getWidth() - leftIndent - rightIndent;

    // A key 5 wide and 24 tall has indents of 3 on each side and a textWidth of -1. Callers test
    // isEmpty and draw no caption then.
    if (textWidth <= 0)
        return {};

    return { leftIndent, yIndent, textWidth, button.getHeight() - yIndent * 2 };
}

// Used for the thumb's radius alone, and wider than the test in drawLinearSlider, which draws the
// fader cap for LinearVertical only.
bool isVertical (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearVertical || style == juce::Slider::LinearBarVertical
           || style == juce::Slider::TwoValueVertical || style == juce::Slider::ThreeValueVertical;
}

bool isHorizontal (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar
           || style == juce::Slider::TwoValueHorizontal
           || style == juce::Slider::ThreeValueHorizontal;
}
} // namespace

// Gives a null image for an unknown name, which the drawing methods take as a sign to fall back.
// The key must be formed just as cacheKeyOf forms it, or pictures decoded ahead would not be found
// here and would be decoded a second time.
juce::Image CustomLookAndFeel::embeddedPicture (const char* name)
{
    int size = 0;
    const auto* data = TamberloPictures::getPicture (name, size);

    if (data == nullptr)
        return {};

    // Cached as the framework's getFromMemory would: by the data's address.
    const auto key = (juce::int64) (juce::pointer_sized_int) data;
    // JUCE's cache lets go of images that nothing else holds after a while, so a miss is normal
    // even for a picture decoded before; the picture is then decoded again on this thread.
    auto image = juce::ImageCache::getFromHashCode (key);

    if (! image.isValid())
    {
        image = PictureDecoder::decodePng (data, (size_t) size);
        juce::ImageCache::addImageToCache (image, key);
    }

    return image;
}

namespace
{
// One decoding job and its result. `data` points at the embedded bytes, is not owned, and later
// serves as the cache key; `pixels` only orders the jobs; `image` stays null until a worker fills
// it, and is checked before it goes into the cache.
struct DecodedPicture
{
    const unsigned char* data;
    juce::int64 pixels;
    int size;
    juce::Image image;
};

/** The set an embedded picture belongs to. */
CustomLookAndFeel::PictureSet setOf (const char* name)
{
    // These are the names LatePictures asks for, and the two lists must agree. A picture listed in
    // the wrong set still loads, but its decoding falls at the wrong moment: at start-up, or
    // singly when the look is built.
    for (const auto* late :
         { "knob_ivory.png", "knob_grey.png", "knob_green.png", "reel_flange.png",
           "glass_cover.png", "chassis.png", "masking_tape.png" })
        if (std::strcmp (name, late) == 0)
            return CustomLookAndFeel::PictureSet::late;

    return CustomLookAndFeel::PictureSet::early;
}

/** Decodes the embedded pictures of `set` that `wanted` keeps, in parallel,
    the largest first. Touches nothing shared. Any thread. */
template <typename Wanted>
std::vector<DecodedPicture> decodePictures (CustomLookAndFeel::PictureSet set, Wanted&& wanted)
{
    std::vector<DecodedPicture> jobs;

    for (const auto* name : embeddedPictureNames)
    {
        int size = 0;
        const auto* data = TamberloPictures::getPicture (name, size);

        // The header reads below reach byte 23 (four bytes from 16 and four from 20), so shorter
        // data is skipped before they run. `wanted` comes last, so it is asked only about pictures
        // of this set.
        if (data == nullptr || size < 24 || setOf (name) != set || ! wanted (data))
            continue;

        // Width and height from the PNG header, for the largest to go first.
        const auto word = [data] (int at)
        { return (juce::int64) juce::ByteOrder::bigEndianInt (data + at); };
        // Both sides are widened to 64 bits before they are multiplied, so a large picture's pixel
        // count does not wrap at 32 bits and sort as a small one.
        jobs.push_back ({ data, word (16) * word (20), size, {} });
    }

    // Starting with the largest keeps a big picture from being begun last, when the other threads
    // would stand idle until it is done. The vector must not grow or be reordered after this,
    // because the workers write into its elements.
    std::sort (jobs.begin(), jobs.end(),
               [] (const DecodedPicture& a, const DecodedPicture& b)
               { return a.pixels > b.pixels; });

    // Hands out the jobs: each next++ gives one thread an index no other thread gets, so each
    // image is written by a single thread and no lock is needed. A thread stops at the first index
    // past the end.
    std::atomic<size_t> next{ 0 };
    auto work = [&jobs, &next]
    {
        for (auto i = next++; i < jobs.size(); i = next++)
            jobs[i].image = PictureDecoder::decodePng (jobs[i].data, (size_t) jobs[i].size);
    };

    // hardware_concurrency may report 0, which gives -1 and is raised to 0: the calling thread
    // then decodes everything alone. One is taken off because that thread works too.
    const auto helpers = juce::jlimit (0, 7, (int) std::thread::hardware_concurrency() - 1);
    std::vector<std::thread> threads;
    // No more helpers than the jobs left after the caller takes one: 4 reported cores and 7 jobs
    // start 3 threads, 2 jobs start one. With no jobs the limit is -1 and the loop does not run.
    for (int i = 0; i < juce::jmin (helpers, (int) jobs.size() - 1); ++i)
        threads.emplace_back (work);
    // The caller takes jobs as well, then waits for the helpers. The joins must come before the
    // return: the workers use `jobs` and `next` on this stack, and joining is also what makes
    // their finished images visible here.
    work();
    for (auto& t : threads)
        t.join();

    return jobs;
}

/** Each set's pictures decoded ahead by startDecodingEmbeddedPictures, until
    a look takes them. Message thread. */
std::future<std::vector<DecodedPicture>>& picturesDecodedAhead (CustomLookAndFeel::PictureSet set)
{
    // One slot for each set, shared by all looks: whichever look collects first empties it. A
    // future made by std::async waits for its task when it is destroyed, so a result nobody
    // collects is still finished before the program ends.
    static std::future<std::vector<DecodedPicture>> ahead[2];
    return ahead[set == CustomLookAndFeel::PictureSet::early ? 0 : 1];
}

juce::int64 cacheKeyOf (const unsigned char* data)
{
    // The image cache knows a picture from memory by its data's address.
    return (juce::int64) (juce::pointer_sized_int) data;
}
} // namespace

// Starts the work and returns at once; decodeEmbeddedPictures collects it later. The cache is not
// consulted here, so calling this again after the result has been collected decodes the whole set
// anew.
void CustomLookAndFeel::startDecodingEmbeddedPictures (PictureSet set)
{
    auto& ahead = picturesDecodedAhead (set);

    // A valid future is one still running or not yet collected, and a repeated call leaves it
    // alone. Assigning over a running one would block the message thread until it had finished.
    if (! ahead.valid())
        ahead = std::async (
            std::launch::async,
            [set] { return decodePictures (set, [] (const unsigned char*) { return true; }); });
}

// Brings the set's pictures into the cache, then returns embeddedPicture as the source that reads
// them from there. The look should fetch its pictures right after this, since its own copies are
// what keep them alive beyond the cache's time limit.
CustomLookAndFeel::PictureSource CustomLookAndFeel::decodeEmbeddedPictures (PictureSet set)
{
    const auto notCached = [] (const unsigned char* data)
    { return ! juce::ImageCache::getFromHashCode (cacheKeyOf (data)).isValid(); };

    auto& ahead = picturesDecodedAhead (set);
    // get() waits if the decoding is still running and leaves the future invalid. A later call
    // therefore takes the other branch, which decodes just what the cache does not hold, and
    // nothing if every picture is there.
    const auto decoded = ahead.valid() ? ahead.get() : decodePictures (set, notCached);

    // Asked again because the set decoded ahead was not filtered: a picture may have entered the
    // cache meanwhile, and that one is kept. Pictures that failed to decode are left out, and
    // embeddedPicture tries them again when they are asked for.
    for (const auto& picture : decoded)
        if (picture.image.isValid() && notCached (picture.data))
            juce::ImageCache::addImageToCache (picture.image, cacheKeyOf (picture.data));

    return embeddedPicture;
}

// The early set is decoded here, before any member is filled. The late source is only stored, and
// its lambda is mutable because it remembers in `decoded` whether the late set has been fetched;
// single requests after the first go straight to the cache.
CustomLookAndFeel::CustomLookAndFeel()
    : CustomLookAndFeel (decodeEmbeddedPictures (PictureSet::early),
                         [decoded = false] (const char* name) mutable
                         {
                             // The first picture asked for decodes them all, once.
                             if (! std::exchange (decoded, true))
                                 decodeEmbeddedPictures (PictureSet::late);

                             return embeddedPicture (name);
                         })
{
}

// Uses one source for both sets. A copy of it is kept and called when late() first runs, so
// whatever the source captures by reference must still be alive then.
CustomLookAndFeel::CustomLookAndFeel (const PictureSource& pictures)
    : CustomLookAndFeel (pictures, pictures)
{
}

// Fetches the whole late set in one go, so the first use of any of these pictures pays for all
// seven.
CustomLookAndFeel::LatePictures::LatePictures (const PictureSource& pictures)
    : knobStripIvory (pictures ("knob_ivory.png")), knobStripGrey (pictures ("knob_grey.png")),
      knobStripGreen (pictures ("knob_green.png")), reelFlange (pictures ("reel_flange.png")),
      glassCover (pictures ("glass_cover.png")), chassis (pictures ("chassis.png")),
      maskingTape (pictures ("masking_tape.png"))
{
}

// Builds the late pictures on first use, though the method is const. No lock guards the test and
// the filling, so calls must stay on one thread.
const CustomLookAndFeel::LatePictures& CustomLookAndFeel::late() const
{
    if (! latePictures.has_value())
        latePictures.emplace (lateSource);

    return *latePictures;
}

// Fills the early pictures and stores the late source without calling it. A picture that is
// missing is no error: its image stays null, and the drawing methods test isValid before they
// choose a route.
CustomLookAndFeel::CustomLookAndFeel (const PictureSource& pictures,
                                      PictureSource latePictureSource)
    : faderCapImage (pictures ("fader_cap.png")),
      horizontalThumbImage (pictures ("thumb_glass.png")),
      smallButtonOffImage (pictures ("key_small_off.png")),
      smallButtonOnImage (pictures ("key_small_on.png")), playOffImage (pictures ("play_off.png")),
      playOnImage (pictures ("play_on.png")), stopOffImage (pictures ("stop_off.png")),
      stopOnImage (pictures ("stop_on.png")), recOffImage (pictures ("rec_off.png")),
      recOnImage (pictures ("rec_on.png")), rewOffImage (pictures ("rew_off.png")),
      rewOnImage (pictures ("rew_on.png")), ffOffImage (pictures ("ff_off.png")),
      ffOnImage (pictures ("ff_on.png")), rtzOffImage (pictures ("rtz_off.png")),
      rtzOnImage (pictures ("rtz_on.png")), zeroOffImage (pictures ("zero_off.png")),
      zeroOnImage (pictures ("zero_on.png")), tapeRoomWallImage (pictures ("tape_room_wall.png")),
      lateSource (std::move (latePictureSource))
{
    // Pairs of a JUCE colour id and an 0xAARRGGBB value. Key captions are black both off and on;
    // these are starting colours, which the caption methods shift where the face behind would
    // leave them hard to read.
    const std::pair<int, juce::uint32> table[] = {
        { juce::PopupMenu::backgroundColourId, 0xf2000000 },
        { juce::PopupMenu::textColourId, 0xffffffff },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xffd6d6d6 },
        { juce::PopupMenu::highlightedTextColourId, 0xff000000 },
        { juce::ComboBox::backgroundColourId, 0x80000000 },
        { juce::ComboBox::textColourId, 0xffffffff },
        { juce::ComboBox::outlineColourId, 0x80ffffff },
        { juce::ComboBox::arrowColourId, 0xffffffff },
        { juce::TextButton::buttonColourId, keyFace },
        { juce::TextButton::textColourOffId, 0xff000000 },
        { juce::TextButton::textColourOnId, 0xff000000 },
        { juce::TextEditor::backgroundColourId, 0xff151515 },
        { juce::TextEditor::textColourId, 0xffffffff },
        { juce::TextEditor::outlineColourId, 0x80808080 },
        { juce::TextEditor::focusedOutlineColourId, 0xffffa500 },
        { juce::ResizableWindow::backgroundColourId, 0xff2b2b2b },
        { juce::DocumentWindow::textColourId, 0xffffffff },
        { juce::ListBox::backgroundColourId, 0xff151515 },
        { juce::ListBox::textColourId, 0xffffffff },
        { juce::ListBox::outlineColourId, 0x80808080 },
        // A chosen file lit as a key is: the cream face with black text, plain
        // on the near-black list.
        { juce::DirectoryContentsDisplayComponent::highlightColourId, keyFace },
        { juce::DirectoryContentsDisplayComponent::highlightedTextColourId, 0xff000000 },
        { juce::DirectoryContentsDisplayComponent::textColourId, 0xffffffff },
        { juce::ScrollBar::thumbColourId, 0xffd3d3d3 },
        // The framework's own alert text is drawn in white on the dark body.
        { juce::AlertWindow::textColourId, 0xffffffff },
    };

    for (const auto& [id, colour] : table)
        setColour (id, juce::Colour (colour));
}

// Gives the symbol for a transport key's id as a path centred in `area`, or an empty path for any
// other id. `s` is half the symbol's size, 22 % of the shorter side: an area of 60 x 40 gives s =
// 8.8, so the play triangle is 17.6 wide and high around (30, 20).
juce::Path CustomLookAndFeel::transportSymbol (const juce::String& id, juce::Rectangle<float> area)
{
    juce::Path p;
    const auto s = juce::jmin (area.getWidth(), area.getHeight()) * 0.22f;
    const auto c = area.getCentre();

    auto triangle = [&p] (float x0, float y0, float x1, float y1, float x2, float y2)
    { p.addTriangle (x0, y0, x1, y1, x2, y2); };

    if (id == "play_button")
        triangle (c.x - s, c.y - s, c.x - s, c.y + s, c.x + s, c.y);
    else if (id == "stop_button")
        p.addRectangle (c.x - s, c.y - s, 2 * s, 2 * s);
    else if (id == "rec_button")
        p.addEllipse (c.x - s, c.y - s, 2 * s, 2 * s);
    else if (id == "ff_button")
    {
        // Two triangles, each s wide and 2s high, the first one's tip touching the base of the
        // second at the centre. The rewind symbol is the same pair mirrored.
        triangle (c.x - s, c.y - s, c.x - s, c.y + s, c.x, c.y);
        triangle (c.x, c.y - s, c.x, c.y + s, c.x + s, c.y);
    }
    else if (id == "rew_button")
    {
        triangle (c.x + s, c.y - s, c.x + s, c.y + s, c.x, c.y);
        triangle (c.x, c.y - s, c.x, c.y + s, c.x - s, c.y);
    }
    else if (id == "rtz_button")
    {
        // The bar ends at c.x - 0.65 s and the triangle's tip stops at c.x - 0.5 s, which leaves a
        // gap of 0.15 s so the two read as separate marks.
        p.addRectangle (c.x - s, c.y - s, s * 0.35f, 2 * s);
        triangle (c.x + s, c.y - s, c.x + s, c.y + s, c.x - s * 0.5f, c.y);
    }
    else if (id == "zero_button")
    {
        p.addEllipse (c.x - s * 0.7f, c.y - s, s * 1.4f, 2 * s);
        p.addEllipse (c.x - s * 0.35f, c.y - s * 0.6f, s * 0.7f, s * 1.2f);
        // Switches the path to the even-odd rule, under which the inner ellipse is a hole in the
        // outer one. With non-zero winding both would fill, and the ring would become a solid
        // blob.
        p.setUsingNonZeroWinding (false);
    }

    return p;
}

// Paints a key in layers: a dark bed, then for a key that is up a darker skirt with the face 4 px
// above it, so that the skirt shows as a lower edge. A pressed key has no skirt and its even face
// sits 3 px lower. With keepFace the given colour is used even when it is dark or transparent.
void CustomLookAndFeel::drawKey (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour face,
                                 bool on, bool keepFace)
{
    const auto w = (float) bounds.getWidth(), h = (float) bounds.getHeight();
    // Bounds under 4 px would give negative sizes; the limit makes them empty shapes instead.
    const auto innerW = juce::jmax (w - 4.0f, 0.0f), innerH = juce::jmax (h - 4.0f, 0.0f);

    if (! keepFace)
        face = paintedFace (face);

    // Undoes the shift of the origin on both ways out, including the early return for a pressed
    // key.
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (bounds.getPosition());
    g.setColour (juce::Colour (0xff151515));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);

    if (on)
    {
        // A red of 208 becomes 173. readableOnKey and drawKeyText measure captions against this
        // same 1 / 1.2 shade.
        g.setColour (scaled (face, 1.0f / 1.2f));
        g.fillRoundedRectangle (2.0f, 4.0f, innerW, innerH, 3.0f);
        g.setColour (juce::Colour (0x4c000000));
        g.drawRoundedRectangle (2.0f, 4.0f, innerW, innerH, 3.0f, 2.0f);
        return;
    }

    g.setColour (scaled (face, 0.625f));
    g.fillRoundedRectangle (2.0f, 5.0f, innerW, innerH, 3.0f);
    // The face runs from a lighter top to a darker bottom: for a red of 208 from 255 - 47 x 0.909,
    // about 212, down to 208 x 0.909, about 189. Captions are measured against these two shades,
    // so a new factor here belongs in readableOnKey and drawKeyText too.
    g.setGradientFill (juce::ColourGradient (brightened (face, 0.909f), 2.0f, 1.0f,
                                             scaled (face, 0.909f), 2.0f, innerH + 1.0f, false));
    g.fillRoundedRectangle (2.0f, 1.0f, innerW, innerH, 3.0f);
    g.setColour (juce::Colour (0x4cffffff));
    g.drawRoundedRectangle (2.0f, 1.0f, innerW, innerH, 3.0f, 1.0f);
}

// Takes `face` as it is painted: no dark or transparent face is replaced here, so a caller whose
// key goes through paintedFace must pass that result. On a pressed keyFace black text has a ratio
// of about 8.2 and is returned unchanged; on mid tones neither black nor white reaches 7, and the
// better of the two comes back.
juce::Colour CustomLookAndFeel::readableOnKey (juce::Colour text, juce::Colour face, bool on)
{
    constexpr auto minRatio = ColourContrast::readableSmallText;

    // The pressed face is darker, and a window drawn below its design size
    // smooths the caption's strokes further into it: as much as the face allows.
    if (on)
        return ColourContrast::nearestReadable (text, { scaled (face, 1.0f / 1.2f) },
                                                pressedKeyRatio);

    // The two ends of the gradient are its lightest and darkest shades, so a caption that reads on
    // both reads on what lies between.
    return ColourContrast::nearestReadable (
        text, { brightened (face, 0.909f), scaled (face, 0.909f) }, minRatio);
}

// Marks a control that is being learned. The frame lies 2 px inside the bounds, its size held at 0
// or more for tiny ones, and fillAlpha replaces the colour's own alpha for the tint: 0x4c is about
// 30 %, which leaves the control visible beneath.
void CustomLookAndFeel::drawLearnFrame (juce::Graphics& g, juce::Rectangle<int> bounds,
                                        juce::Colour colour, float lineThickness,
                                        juce::uint8 fillAlpha)
{
    const auto frame =
        juce::Rectangle<float> (2.0f, 2.0f, juce::jmax ((float) bounds.getWidth() - 4.0f, 0.0f),
                                juce::jmax ((float) bounds.getHeight() - 4.0f, 0.0f))
            .translated ((float) bounds.getX(), (float) bounds.getY());
    g.setColour (colour);
    g.drawRoundedRectangle (frame, 4.0f, lineThickness);
    g.setColour (colour.withAlpha (fillAlpha));
    g.fillRoundedRectangle (frame, 4.0f);
}

// The off and on pictures for a transport key's id, either both set or both null, so callers test
// the first pointer alone before they use the second. They point into this look and must not
// outlive it.
std::pair<const juce::Image*, const juce::Image*>
CustomLookAndFeel::transportPictures (const juce::String& id) const
{
    if (id == "play_button")
        return { &playOffImage, &playOnImage };
    if (id == "stop_button")
        return { &stopOffImage, &stopOnImage };
    if (id == "rec_button")
        return { &recOffImage, &recOnImage };
    if (id == "rew_button")
        return { &rewOffImage, &rewOnImage };
    if (id == "ff_button")
        return { &ffOffImage, &ffOnImage };
    if (id == "rtz_button")
        return { &rtzOffImage, &rtzOnImage };
    if (id == "zero_button")
        return { &zeroOffImage, &zeroOnImage };
    return { nullptr, nullptr };
}

// Chooses the knob's colour by the start of its component id, with ivory for all other ids, and
// never returns null. Every branch goes through late(), so the first rotary slider drawn is enough
// to load the whole late set.
const juce::Image* CustomLookAndFeel::knobStripFor (const juce::String& id) const
{
    if (id.startsWith ("EQ_"))
        return &late().knobStripGrey;
    if (id.startsWith ("AUX") || id.startsWith ("PAN"))
        return &late().knobStripGreen;
    return &late().knobStripIvory;
}

// Tries three routes in order: the transport pair for the button's id, the small key pictures
// outside dialogs, and a drawn key. A button held down already looks pressed, before its toggle
// state changes. The learning frame comes last, since it would be hidden under the picture.
void CustomLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& background, bool, bool down)
{
    const auto on = down || button.getToggleState();
    const auto bounds = button.getLocalBounds();
    const auto learned = learnFrame.isBeingLearned (button);
    const auto [off, lit] = transportPictures (button.getComponentID());

    // Pictures are drawn at the current colour's opacity: always whole.
    auto stretched = [&g, bounds] (const juce::Image& picture)
    {
        g.setOpacity (1.0f);
        g.drawImage (picture, bounds.toFloat(), juce::RectanglePlacement::stretchToFit);
    };

    if (off != nullptr && off->isValid() && lit->isValid())
        stretched (on ? *lit : *off);
    else if (! liesInDialog (button) && smallButtonOffImage.isValid()
             && smallButtonOnImage.isValid())
        stretched (on ? smallButtonOnImage : smallButtonOffImage);
    else
        drawKey (g, bounds, background, on, false);

    if (learned)
        drawLearnFrame (g, bounds, juce::Colour (0xff00ffff), 3.0f, 0x4c);
}

namespace
{
/** The ground under a menu bar: its window's. */
juce::Colour barGround (const juce::MenuBarComponent& bar, const juce::LookAndFeel& look)
{
    // Made opaque because contrast is measured against solid colours and because this shade must
    // fully cover what is behind the bar.
    if (auto* window = bar.findParentComponentOfClass<juce::ResizableWindow>())
        return window->getBackgroundColour().withAlpha (1.0f);

    return look.findColour (juce::ResizableWindow::backgroundColourId).withAlpha (1.0f);
}

/** The framework's bar from top to bottom: the key colour at 40 % over the
    ground, deepening downwards. */
std::pair<juce::Colour, juce::Colour> barShades (const juce::MenuBarComponent& bar,
                                                 const juce::LookAndFeel& look)
{
    // Blends the see-through bar into the solid shades the eye meets, as contrast needs them: over
    // a ground of 43, a red of 208 at 40 % comes to 43 + 0.4 x 165 = 109.
    const auto ground = barGround (bar, look);
    const auto colour = bar.findColour (juce::TextButton::buttonColourId).withAlpha (0.4f);
    return { ground.overlaidWith (colour), ground.overlaidWith (colour.darker (0.2f)) };
}
} // namespace

void CustomLookAndFeel::drawMenuBarBackground (juce::Graphics& g, int width, int height,
                                               bool isMouseOverBar, juce::MenuBarComponent& bar)
{
    // The framework's shades are see-through, so the ground is laid first. barShades counts on
    // exactly this ground when it computes what lies behind the names.
    g.fillAll (barGround (bar, *this));
    LookAndFeel_V4::drawMenuBarBackground (g, width, height, isMouseOverBar, bar);
}

void CustomLookAndFeel::drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex,
                                         const juce::String& itemText, bool isMouseOverItem,
                                         bool isMenuOpen, bool isMouseOverBar,
                                         juce::MenuBarComponent& bar)
{
    // The framework lights the item in the keys' "on" colours, black on near black here.
    if (bar.isEnabled() && (isMenuOpen || isMouseOverItem))
    {
        // Background and text both come from the popup menu's highlight colours, so an open bar
        // item matches the highlighted row of its menu.
        g.fillAll (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
        g.setFont (getMenuBarFont (bar, itemIndex, itemText));
        g.drawFittedText (itemText, 0, 0, width, height, juce::Justification::centred, 1);
        return;
    }

    // While another window has the focus the framework fades the names to
    // half strength, under 4.5:1 on the light bar: the nearest shade that reads.
    if (! bar.isEnabled())
    {
        // Works out the solid colour the half-strength text would have on the bar's top shade,
        // then moves it no further than needed. Black at half strength over a red of 109 gives
        // about 54, and nearestReadable starts from that grey, so the names still look fainter
        // wherever the contrast allows it.
        const auto [top, bottom] = barShades (bar, *this);
        const auto faded = top.overlaidWith (
            bar.findColour (juce::TextButton::textColourOffId).withMultipliedAlpha (0.5f));
        g.setColour (ColourContrast::nearestReadable (faded, { top, bottom },
                                                      ColourContrast::readableSmallText));
        g.setFont (getMenuBarFont (bar, itemIndex, itemText));
        g.drawFittedText (itemText, 0, 0, width, height, juce::Justification::centred, 1);
        return;
    }

    LookAndFeel_V4::drawMenuBarItem (g, width, height, itemIndex, itemText, isMouseOverItem,
                                     isMenuOpen, isMouseOverBar, bar);
}

// Repeats the route choice of drawButtonBackground, for a caption's colour must be measured on the
// ground that was really painted. Transport keys leave the caption to the framework, drawn keys go
// to drawKeyText, and the rest are written over the small key picture.
void CustomLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                        bool highlighted, bool down)
{
    const auto [off, lit] = transportPictures (button.getComponentID());

    if (off != nullptr && off->isValid() && lit->isValid())
    {
        LookAndFeel_V4::drawButtonText (g, button, highlighted, down);
        return;
    }

    if (liesInDialog (button) || ! smallButtonOffImage.isValid() || ! smallButtonOnImage.isValid())
    {
        drawKeyText (g, button, highlighted, down);
        return;
    }

    // The framework's layout of a key's caption.
    const auto on = down || button.getToggleState();
    const auto font = getTextButtonFont (button, button.getHeight());
    // The colour follows the toggle state alone, while the picture also follows the mouse: a key
    // held down but not yet toggled has its "off" colour over the lit picture, and drawOnPicture
    // adjusts it to that ground.
    const auto text =
        button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                   : juce::TextButton::textColourOffId);
    const auto area = captionArea (button, font);

    if (! area.isEmpty())
        drawOnPicture (g, button.getButtonText(), area, font,
                       text.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f),
                       on ? smallButtonOnImage : smallButtonOffImage, 2);
}

// Writes the caption of a key painted by drawKey in one of three ways: by the framework when the
// button's own colour reads, in the nearest readable shade when there is one, and otherwise in the
// best shade inside a halo.
void CustomLookAndFeel::drawKeyText (juce::Graphics& g, juce::TextButton& button, bool highlighted,
                                     bool down)
{
    // The face drawKey paints, and where on it the caption sits: the middle
    // of the gradient of a key that is up, the even face of one held down.
    const auto on = down || button.getToggleState();
    // JUCE's TextButton passes the background method its "on" or "off" colour by toggle state, so
    // the same lookup here, sent through paintedFace, arrives at the face that was painted.
    const auto face = paintedFace (button.findColour (button.getToggleState()
                                                          ? juce::TextButton::buttonOnColourId
                                                          : juce::TextButton::buttonColourId));

    const auto top = brightened (face, 0.909f), bottom = scaled (face, 0.909f);
    // Samples the gradient at 30, 50 and 70 % of its height: for a red of 208 about 205, 200 and
    // 196. The held key's one shade is repeated three times so that the code below can treat both
    // states alike.
    const std::array<juce::Colour, 3> band =
        on ? std::array<juce::Colour, 3>{ scaled (face, 1.0f / 1.2f), scaled (face, 1.0f / 1.2f),
                                          scaled (face, 1.0f / 1.2f) }
           : std::array<juce::Colour, 3>{ top.interpolatedWith (bottom, 0.3f),
                                          top.interpolatedWith (bottom, 0.5f),
                                          top.interpolatedWith (bottom, 0.7f) };
    const auto text =
        button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                   : juce::TextButton::textColourOffId);
    const auto colour = ColourContrast::nearestReadable (
        text.withAlpha (1.0f), { band[0], band[1], band[2] }, ColourContrast::readableSmallText);

    // nearestReadable returns black or white even when neither reads, so its answer has to be
    // checked before it is drawn without a halo.
    const auto reads = [&band] (juce::Colour c)
    {
        for (const auto ground : band)
            if (ColourContrast::ratio (c, ground) < ColourContrast::readableSmallText)
                return false;

        return true;
    };

    // The framework's caption where its own colour reads on the whole band.
    if (reads (text.withAlpha (1.0f)))
    {
        LookAndFeel_V4::drawButtonText (g, button, highlighted, down);
        return;
    }

    // The shade of the band on which the chosen colour is weakest; the halo below is made from it.
    auto worst = band[0];

    for (const auto ground : band)
        if (ColourContrast::ratio (colour, ground) < ColourContrast::ratio (colour, worst))
            worst = ground;

    const auto font = getTextButtonFont (button, button.getHeight());
    const auto area = captionArea (button, font);

    if (area.isEmpty())
        return;

    // The text's own transparency is kept and halved for a disabled key, as on the picture keys.
    const auto alpha = button.isEnabled() ? text.getFloatAlpha() : text.getFloatAlpha() * 0.5f;

    // A face whose gradient leaves no shade that reads across it (a mid blue)
    // keeps the best one inside a halo.
    if (reads (colour))
    {
        g.setFont (font);
        g.setColour (colour.withAlpha (alpha));
        g.drawFittedText (button.getButtonText(), area, juce::Justification::centred, 2);
        return;
    }

    // The halo starts from the face's own shade and moves away from the text just until their
    // ratio reaches 7, so it blends into the key: white text on a mid blue gets a deeper blue
    // around it.
    ModernLookAndFeel::drawInHalo (
        g, button.getButtonText(), area, font, colour.withAlpha (alpha),
        ColourContrast::nearestReadable (worst, { colour }, pictureHaloRatio).withAlpha (alpha), 2);
}

// Draws a toggle as a small key, in dialogs as well, since liesInDialog is not asked here. When
// either picture is not valid the framework draws the whole control and nothing below runs, the
// learning frame included.
void CustomLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                          bool highlighted, bool down)
{
    if (! smallButtonOffImage.isValid() || ! smallButtonOnImage.isValid())
    {
        LookAndFeel_V4::drawToggleButton (g, button, highlighted, down);
        return;
    }

    const auto on = down || button.getToggleState();
    const auto bounds = button.getLocalBounds();
    g.setOpacity (1.0f);
    g.drawImage (on ? smallButtonOnImage : smallButtonOffImage, bounds.toFloat(),
                 juce::RectanglePlacement::stretchToFit);

    if (button.getButtonText().isNotEmpty())
    {
        // The caption gets one line across the key less 2 px on each side. A toggle that is off
        // uses a fixed light grey in place of the button's colour, and drawOnPicture still shifts
        // it to a shade that suits the picture.
        drawOnPicture (g, button.getButtonText(), bounds.reduced (2),
                       MachineFonts::font (MachineFonts::Role::uiBold, 14.0f),
                       button.getToggleState()
                           ? button.findColour (juce::TextButton::textColourOnId, false)
                           : juce::Colour (0xffbbbbbb),
                       on ? smallButtonOnImage : smallButtonOffImage, 1);
    }

    if (learnFrame.isBeingLearned (button))
        drawLearnFrame (g, bounds, juce::Colour (0xff00ffff), 3.0f, 0x4c);
}

// For a plain vertical or horizontal slider with its picture this paints the moving cap alone and
// no track. Other styles, and a missing picture, go to the framework.
void CustomLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float position, float minPosition, float maxPosition,
                                          juce::Slider::SliderStyle style, juce::Slider& slider)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (1.0f);

    if (style == juce::Slider::LinearVertical && faderCapImage.isValid())
    {
        // Scales the cap to the slider's width and keeps the picture's proportions: an 80 x 160
        // picture in a slider 40 wide is 80 tall, and at position 100 its top lies at 60.
        // getSliderThumbRadius works out half of the same height and must change with it.
        const auto capH =
            (float) width / (float) faderCapImage.getWidth() * (float) faderCapImage.getHeight();
        const auto capTop = position - capH / 2.0f;
        g.drawImage (faderCapImage, { (float) x, capTop, (float) width, capH },
                     juce::RectanglePlacement::stretchToFit);

        if (learnFrame.isBeingLearned (slider))
        {
            const juce::Rectangle<float> frame ((float) x + 5.0f, capTop + 1.0f,
                                                juce::jmax ((float) width - 10.0f, 0.0f),
                                                juce::jmax (capH - 2.0f, 0.0f));
            g.setColour (juce::Colour (0x8000ffff));
            g.fillRoundedRectangle (frame, 2.0f);
            g.setColour (juce::Colour (0xff00ffff));
            g.drawRoundedRectangle (frame, 2.0f, 1.0f);
        }
        return;
    }

    if (style == juce::Slider::LinearHorizontal && horizontalThumbImage.isValid())
    {
        // The thumb is a square as high as the slider, centred on the position;
        // getSliderThumbRadius returns half that height to match.
        const auto side = (float) height;
        g.drawImage (horizontalThumbImage, { position - side / 2.0f, (float) y, side, side },
                     juce::RectanglePlacement::stretchToFit);
        return;
    }

    LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, position, minPosition, maxPosition,
                                      style, slider);
}

// JUCE shortens the slider's travel by this radius at both ends, so it has to be half the thumb
// that drawLinearSlider paints, or the cap would run past the ends or stop short of them.
int CustomLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    const auto style = slider.getSliderStyle();

    if (isVertical (style) && faderCapImage.isValid())
        return (int) ((float) slider.getWidth() / (float) faderCapImage.getWidth()
                      * (float) faderCapImage.getHeight() * 0.5f);

    if (isHorizontal (style))
        return slider.getHeight() / 2;

    // For the remaining styles, and vertical ones without the cap picture: half the width, at most
    // 12. A width of 20 gives 10 and a width of 40 gives 12.
    return juce::jmin ((int) ((float) slider.getWidth() * 0.5f), 12);
}

void CustomLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float position, float startAngle, float endAngle,
                                          juce::Slider& slider)
{
    const juce::Point<float> centre ((float) x + (float) width / 2.0f,
                                     (float) y + (float) height / 2.0f);
    const auto d = (float) juce::jmin (width, height);
    // The scale begins and ends a quarter radian inside the knob's travel. With angles 4.0 to 8.0
    // the eleven marks run from 4.25 to 7.75 in steps of 0.35. They are drawn before the knob,
    // whose picture may cover their inner ends.
    const auto first = startAngle + 0.25f, last = endAngle - 0.25f;

    g.setColour (juce::Colour (0x99ffffff));
    for (int i = 0; i <= 10; ++i)
    {
        const auto a = first + (float) i / 10.0f * (last - first);
        g.drawLine ({ centre.getPointOnCircumference (d / 2.0f - 3.0f, a),
                      centre.getPointOnCircumference (d / 2.0f + 1.0f, a) },
                    1.0f);
    }

    const auto& strip = *knobStripFor (slider.getComponentID());

    if (strip.isValid())
    {
        // The frame straight from the strip by its source rectangle.
        const auto side = strip.getWidth();
        // The strip holds square frames stacked downwards, so its width is the side of one frame.
        // The lower limit of 1 keeps a strip without width from dividing by zero.
        const auto frames = strip.getHeight() / juce::jmax (1, side);
        // The cast rounds down, so the last frame appears only at the very end: with 101 frames,
        // position 0.5 shows frame 50, 0.999 still frame 99, and 1.0 frame 100. The limits keep
        // the source rectangle inside the strip.
        const auto frame =
            juce::jlimit (0, juce::jmax (0, frames - 1), (int) ((float) (frames - 1) * position));
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.setOpacity (1.0f);
        g.drawImage (strip, x, y, width, height, 0, frame * side, side, side);
    }

    if (learnFrame.isBeingLearned (slider))
    {
        const juce::Rectangle<float> ring ((float) x + 5.0f, (float) y + 5.0f,
                                           juce::jmax ((float) width - 10.0f, 0.0f),
                                           juce::jmax ((float) height - 10.0f, 0.0f));
        g.setColour (juce::Colour (0xff00ffff));
        // A solid 3 px ring, then a 5 px one at 40 % over it, which adds a soft rim of 1 px on
        // either side.
        g.drawEllipse (ring, 3.0f);
        g.setColour (juce::Colour (0x6600ffff));
        g.drawEllipse (ring, 5.0f);
    }
}

// Shortens a long alert text to ten lines and returns a text of ten or fewer untouched. Fourteen
// lines become the first nine and "and 5 more". Lines are counted by the breaks in the text, not
// by how they wrap on screen.
juce::String CustomLookAndFeel::alertBodyShown (const juce::String& body)
{
    auto lines = juce::StringArray::fromLines (body);

    if (lines.size() <= maxBodyLines)
        return body;

    // A list cut without a word reads as the whole list.
    const auto hidden = lines.size() - (maxBodyLines - 1);
    // The second argument is a count, not an end index. It exceeds what is left, and JUCE trims
    // it, so everything from the tenth line on goes. `hidden` has to be worked out before this,
    // while the full number is known.
    lines.removeRange (maxBodyLines - 1, lines.size());
    lines.add ("and " + juce::String (hidden) + " more");
    return lines.joinIntoString ("\n");
}

void CustomLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                      const juce::Rectangle<int>& textArea,
                                      juce::TextLayout& textLayout)
{
    const auto w = (float) alert.getWidth(), h = (float) alert.getHeight();

    g.setColour (juce::Colour (0xff2b2b2b));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 5.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 5.0f, 2.0f);

    g.setColour (juce::Colour (keyFace));
    g.fillRoundedRectangle (0.0f, 0.0f, w, 40.0f, 5.0f);
    // Squares off the lower half of the title strip, so that just its top corners follow the box's
    // rounding, and extends it from 40 to the 45 px in which the title is centred.
    g.fillRect (0.0f, 20.0f, w, 25.0f);

    g.setColour (juce::Colours::black);
    g.setFont (MachineFonts::font (MachineFonts::Role::uiBold, 18.0f));
    g.drawText (alert.getName(), juce::Rectangle<float> (0.0f, 0.0f, w, 45.0f),
                juce::Justification::centred, true);

    g.setColour (juce::Colour (0x4c000000));
    g.fillRect (0.0f, 43.0f, w, 2.0f);

    // The framework fits text with its own line breaks without a line limit.
    const auto body = alertBodyShown (AlertParts::bodyText (alert));

    // With a body text the alert is drawn from the shortened lines; with none, the layout prepared
    // by the framework is used as it is.
    if (body.isNotEmpty())
    {
        AlertParts::drawBody (g, alert, body, getAlertWindowMessageFont(),
                              juce::Colours::white.withAlpha ((juce::uint8) 0xe6));
        return;
    }

    AlertParts::drawFrameworkMessage (g, alert, textArea, textLayout);
}

void CustomLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width,
                                         int height, double progress, const juce::String& text)
{
    AlertParts::drawProgressBar (
        *this, g, bar, width, height, progress, text,
        { juce::Colour (0xff151515), juce::Colour (keyFace), juce::Colours::white });
}

// JUCE measures an alert's message with this font, and drawAlertBox writes the body in it too, so
// the measured size and the drawn text stay in step.
juce::Font CustomLookAndFeel::getAlertWindowMessageFont()
{
    return MachineFonts::font (MachineFonts::Role::ui, 18.0f);
}

// A label that sits directly in a slider is its value box and gets the fixed-width font, in a
// larger size for bar styles. Any other label, including one without a parent, keeps its own font.
juce::Font CustomLookAndFeel::getLabelFont (juce::Label& label)
{
    if (auto* slider = dynamic_cast<juce::Slider*> (label.getParentComponent()))
    {
        // A bar's value is its only text, written over the whole bar.
        const auto bar = slider->getSliderStyle() == juce::Slider::LinearBar
                         || slider->getSliderStyle() == juce::Slider::LinearBarVertical;
        return MachineFonts::font (MachineFonts::Role::mono,
                                   bar ? TextSizes::fieldText : TextSizes::leastHeight);
    }

    return label.getFont();
}

juce::Font CustomLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return ModernLookAndFeel::fitToComboBox (
        box, MachineFonts::font (MachineFonts::Role::monoBold, TextSizes::leastHeight));
}

void CustomLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int,
                                      int, juce::ComboBox& box)
{
    ModernLookAndFeel::drawChoiceBox (g, width, height, box);
}

void CustomLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height,
                                            const juce::File& file, const juce::String& filename,
                                            juce::Image* icon,
                                            const juce::String& fileSizeDescription,
                                            const juce::String& fileTimeDescription,
                                            bool isDirectory, bool isItemSelected, int itemIndex,
                                            juce::DirectoryContentsDisplayComponent& display)
{
    FileChooserParts::drawRow (*this, g, width, height, file, filename, icon, fileSizeDescription,
                               fileTimeDescription, isDirectory, isItemSelected, itemIndex,
                               display);
}

// The caller takes ownership of the new button, as JUCE expects of this method.
juce::Button* CustomLookAndFeel::createFileBrowserGoUpButton()
{
    return FileChooserParts::createGoUpButton();
}

juce::Font CustomLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return MachineFonts::font (MachineFonts::Role::uiBold, TextSizes::leastHeight);
}

// Replaces the close button alone; the others stay the framework's. The window that asks for the
// button owns it and deletes it.
juce::Button* CustomLookAndFeel::createDocumentWindowButton (int buttonType)
{
    if (buttonType == juce::DocumentWindow::closeButton)
        return new VintageCloseButton();

    return LookAndFeel_V4::createDocumentWindowButton (buttonType);
}

// Asks the machine fonts first; a null answer leaves the font to the framework's usual lookup.
juce::Typeface::Ptr CustomLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (auto face = MachineFonts::standInFor (font))
        return face;

    return LookAndFeel_V4::getTypefaceForFont (font);
}

// A press is tested before the hover, since a pressed button normally has the mouse over it too.
// Hovering lays white at about 10 % behind the cross; pressing lays 20 % and dims the cross from
// 255 to 212. The cross keeps its 12 px size whatever the button's bounds.
void VintageCloseButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto cross = juce::Colours::white;

    if (down)
    {
        g.fillAll (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
        cross = scaled (cross, 1.0f / 1.2f);
    }
    else if (highlighted)
    {
        g.fillAll (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
    }

    const auto c = getLocalBounds().toFloat().getCentre();
    g.setColour (cross);
    g.drawLine (c.x - 6.0f, c.y - 6.0f, c.x + 6.0f, c.y + 6.0f, 2.5f);
    g.drawLine (c.x - 6.0f, c.y + 6.0f, c.x + 6.0f, c.y - 6.0f, 2.5f);
}
