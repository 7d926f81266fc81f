#pragma once

#include "LearnFrame.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

/** The machine's normal, dark look: keys, knobs and faders are pictures of
    hardware drawn by tools/picture_maker, chosen by the control's component
    ID; dialogs get drawn keys. While MIDI learn is armed for a control (as
    its learn frame's state says), it is framed in cyan. Message thread. */
class CustomLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Where the pictures come from, by embedded name ("play_on.png"); an
        invalid image for a missing one. */
    using PictureSource = std::function<juce::Image (const char* name)>;

    /** The embedded pictures, shared through the framework's image cache. */
    static juce::Image embeddedPicture (const char* name);

    /** The embedded pictures by when a look needs them: early, what the
        first screen and the controls' layout show (the tape room's wall, keys,
        fader caps); late, the machine's knob strips, reel flange, chassis and
        covers, which are most of the decoding and which only a reel on the
        machine shows. */
    enum class PictureSet
    {
        early,
        late
    };

    /** The look with the embedded pictures: it takes the early set at once
        and the late set when it first draws or hands one of them out. */
    CustomLookAndFeel();
    /** The look with pictures from elsewhere (tests leave some out). */
    explicit CustomLookAndFeel (const PictureSource& pictures);

    /** Decodes the set's embedded pictures not yet in the image cache, in
        parallel, and puts them there; returns the embedded source. Takes the
        pictures startDecodingEmbeddedPictures decoded, waiting for them.
        Message thread. */
    static PictureSource decodeEmbeddedPictures (PictureSet);

    /** Starts decoding the set's embedded pictures on other threads, so that
        a look finds the work done or under way when it takes them. Message
        thread. */
    static void startDecodingEmbeddedPictures (PictureSet);

    /** The symbol of a transport key by its component ID ("play_button", ...);
        an empty path for other IDs. Any thread. */
    static juce::Path transportSymbol (const juce::String& componentId,
                                       juce::Rectangle<float> area);

    /** The drawn key of dialogs, in `face` unless that is too dark; `on`
        shows it pressed. */
    static void drawKey (juce::Graphics&, juce::Rectangle<int> bounds, juce::Colour face, bool on,
                         bool keepFace);

    /** `text` as it reads on the face drawKey paints from `face` (with
        `keepFace`): itself where it does, else its nearest shade that does. */
    static juce::Colour readableOnKey (juce::Colour text, juce::Colour face, bool on);

    /** The 2 px rounded frame over a control being learned: cyan here, white
        in the hardware key looks. */
    static void drawLearnFrame (juce::Graphics&, juce::Rectangle<int> bounds, juce::Colour colour,
                                float lineThickness, juce::uint8 fillAlpha);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background,
                               bool highlighted, bool down) override;
    /** Over the small key pictures a caption takes the nearest shade of its
        colour that reads on the picture's face. */
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted,
                           bool down) override;
    /** The framework's see-through bar over its window's ground, so that the
        bar painted alone shows what the window shows. */
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar,
                                juce::MenuBarComponent&) override;
    /** An open or pointed item lit as a lit item of the menu it opens; while
        another window has the focus, faded names that still read on the bar. */
    void drawMenuBarItem (juce::Graphics&, int width, int height, int itemIndex,
                          const juce::String& itemText, bool isMouseOverItem, bool isMenuOpen,
                          bool isMouseOverBar, juce::MenuBarComponent&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position,
                           float startAngle, float endAngle, juce::Slider&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float position,
                           float minPosition, float maxPosition, juce::Slider::SliderStyle,
                           juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    /** The lines of an alert's body as drawn: every line when they fit, else
        as many as fit, the last of them saying how many more there are. */
    static juce::String alertBodyShown (const juce::String& body);
    /** The body's own font, so that the framework sizes the alert for the
        body as drawn and keeps it clear of the buttons. */
    juce::Font getAlertWindowMessageFont() override;
    /** A dark track that the key colour fills as the work is done. */
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height,
                          double progress, const juce::String& text) override;
    int getAlertBoxWindowFlags() override { return 0; }
    juce::Font getLabelFont (juce::Label&) override;
    /** The mono face, fitted to the box (ModernLookAndFeel::fitToComboBox); the
        framework places the item beside the arrow, where a label over the
        whole box let a centred item run into the arrow. */
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    /** The framework's box with an arrow that stands out on its fill
        (ModernLookAndFeel::drawChoiceBox). */
    void drawComboBox (juce::Graphics&, int width, int height, bool down, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getSliderPopupFont (juce::Slider&) override;
    /** The framework's row with size and date columns that read on it
        (FileChooserParts). */
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File&,
                             const juce::String& filename, juce::Image* icon,
                             const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory,
                             bool isItemSelected, int itemIndex,
                             juce::DirectoryContentsDisplayComponent&) override;
    /** The key to the enclosing folder (FileChooserParts). */
    juce::Button* createFileBrowserGoUpButton() override;
    juce::Button* createDocumentWindowButton (int buttonType) override;
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    const juce::Image& getReelFlangeImage() const { return late().reelFlange; }
    const juce::Image& getGlassCoverImage() const { return late().glassCover; }
    /** The editor's chassis, masking tape and tape-room wall, decoded with the
        look's own pictures. */
    const juce::Image& getChassisImage() const { return late().chassis; }
    const juce::Image& getMaskingTapeImage() const { return late().maskingTape; }
    const juce::Image& getTapeRoomWallImage() const noexcept { return tapeRoomWallImage; }

    /** Which controls are framed as being learned: none until the editor
        gives its state. */
    LearnFrame learnFrame;

private:
    const juce::Image* knobStripFor (const juce::String& componentId) const;
    /** The caption of a key drawKey paints, in the nearest shade of its
        colour that reads on the key's face, up or held down. */
    void drawKeyText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down);
    std::pair<const juce::Image*, const juce::Image*>
    transportPictures (const juce::String& componentId) const;

    CustomLookAndFeel (const PictureSource& pictures, PictureSource latePictureSource);

    struct LatePictures
    {
        explicit LatePictures (const PictureSource&);

        juce::Image knobStripIvory, knobStripGrey, knobStripGreen;
        juce::Image reelFlange, glassCover, chassis, maskingTape;
    };

    /** The late set, taken from its source the first time. */
    const LatePictures& late() const;

    juce::Image faderCapImage, horizontalThumbImage;
    juce::Image smallButtonOffImage, smallButtonOnImage;
    juce::Image playOffImage, playOnImage, stopOffImage, stopOnImage, recOffImage, recOnImage;
    juce::Image rewOffImage, rewOnImage, ffOffImage, ffOnImage, rtzOffImage, rtzOnImage;
    juce::Image zeroOffImage, zeroOnImage;
    juce::Image tapeRoomWallImage;
    PictureSource lateSource;
    mutable std::optional<LatePictures> latePictures;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel)
};

/** The close button of document windows under the vintage look: a white cross. */
class VintageCloseButton : public juce::Button
{
public:
    VintageCloseButton() : juce::Button ("close") {}

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VintageCloseButton)
};
