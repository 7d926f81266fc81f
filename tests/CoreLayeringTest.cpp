// The core folders (src/engine with its tape model, src/devices, src/reels,
// src/plugins) build a GUI-free library and include one another only downwards. The
// compiler cannot hold that line: every folder sees the whole framework
// through juce_audio_processors and every other folder through src/. So this
// test reads the sources themselves.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cctype>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
enum class Layer
{
    tape,     // src/engine/tape: the tape model
    devices,  // src/devices: DSP devices
    reels,    // src/reels: file formats and folders
    plugins,  // src/plugins: plug-in scanning and the known and blocked lists
    engine,   // src/engine: the engine over all of them
    exchange, // src/exchange: audio files onto tape and off it, over the engine
    lounge,   // src/lounge: the listening room's service, cache and player, over the engine
    gui,      // any other folder under src: screens
    outside   // not ours to place: the framework, the library, generated headers
};

const char* layerName (Layer layer)
{
    switch (layer)
    {
    case Layer::tape:
        return "engine/tape";
    case Layer::devices:
        return "devices";
    case Layer::reels:
        return "reels";
    case Layer::plugins:
        return "plugins";
    case Layer::engine:
        return "engine";
    case Layer::exchange:
        return "exchange";
    case Layer::lounge:
        return "lounge";
    case Layer::gui:
        return "a GUI folder";
    case Layer::outside:
        return "outside src";
    }
    return "";
}

// Each core layer and the layers it may include, itself among them.
bool mayInclude (Layer from, Layer to)
{
    switch (from)
    {
    case Layer::tape:
        return to == Layer::tape || to == Layer::devices;
    case Layer::devices:
        return to == Layer::devices;
    case Layer::reels:
        return to == Layer::reels || to == Layer::tape || to == Layer::devices;
    case Layer::plugins:
        return to == Layer::plugins || to == Layer::reels;
    case Layer::engine:
        return to != Layer::gui && to != Layer::exchange && to != Layer::lounge;
    case Layer::exchange:
        return to != Layer::gui && to != Layer::lounge;
    case Layer::lounge:
        return to != Layer::gui && to != Layer::exchange;
    case Layer::gui:
    case Layer::outside:
        return true;
    }
    return true;
}

// A path relative to src/ ("engine/tape/TapeTrack.h").
Layer layerOf (const std::string& path)
{
    const auto startsWith = [&path] (const char* prefix) { return path.rfind (prefix, 0) == 0; };

    if (startsWith ("engine/tape/"))
        return Layer::tape;
    if (startsWith ("engine/"))
        return Layer::engine;
    if (startsWith ("exchange/"))
        return Layer::exchange;
    if (startsWith ("devices/"))
        return Layer::devices;
    if (startsWith ("reels/"))
        return Layer::reels;
    if (startsWith ("plugins/"))
        return Layer::plugins;
    if (startsWith ("lounge/"))
        return Layer::lounge;
    return path.find ('/') != std::string::npos ? Layer::gui : Layer::outside;
}

/** The text with comments and string and character literals blanked, newlines
    kept, so that prose ("a Component would...") and parameter names ("Disable
    Button Sounds") are not taken for code. */
std::string codeOnly (const std::string& text)
{
    auto blanked = text;
    enum class In
    {
        code,
        lineComment,
        blockComment,
        string,
        character
    } in = In::code;

    for (size_t i = 0; i < blanked.size(); ++i)
    {
        const auto c = text[i];
        const auto next = i + 1 < text.size() ? text[i + 1] : '\0';
        const auto blank = [&] (size_t at)
        {
            if (blanked[at] != '\n')
                blanked[at] = ' ';
        };

        switch (in)
        {
        case In::code:
            if (c == '/' && next == '/')
                in = In::lineComment;
            else if (c == '/' && next == '*')
                in = In::blockComment;
            else if (c == '"')
                in = In::string;
            else if (c == '\'' && ! (i > 0 && std::isdigit ((unsigned char) text[i - 1])))
                in = In::character; // after a digit it separates digits
            else
                continue;
            blank (i);
            break;

        case In::lineComment:
            if (c == '\n')
                in = In::code;
            blank (i);
            break;

        case In::blockComment:
            blank (i);
            if (c == '*' && next == '/')
            {
                blank (++i);
                in = In::code;
            }
            break;

        case In::string:
        case In::character:
            blank (i);
            if (c == '\\')
                blank (++i);
            else if ((in == In::string && c == '"') || (in == In::character && c == '\''))
                in = In::code;
            break;
        }
    }

    return blanked;
}

// Framework modules that hold windows and widgets. juce_audio_processors pulls
// some of them in by itself; including that is fine, naming these is not.
const std::regex guiModuleInclude{
    R"(^(juce_gui_basics|juce_gui_extra|juce_audio_utils|juce_opengl)/|^JuceHeader\.h$)"
};

// Framework classes that only a screen needs. The distinctive names count with
// or without juce:: (a .cpp may use the namespace); the common words only with it.
const std::set<std::string> guiClasses{ "Component",
                                        "ComponentPeer",
                                        "LookAndFeel",
                                        "LookAndFeel_V2",
                                        "LookAndFeel_V3",
                                        "LookAndFeel_V4",
                                        "AlertWindow",
                                        "NativeMessageBox",
                                        "MessageBoxOptions",
                                        "ScopedMessageBox",
                                        "DocumentWindow",
                                        "DialogWindow",
                                        "ResizableWindow",
                                        "TopLevelWindow",
                                        "Desktop",
                                        "Graphics",
                                        "FileChooser",
                                        "PopupMenu",
                                        "GenericAudioProcessorEditor" };

const std::set<std::string> guiClassesWithNamespace{ "Button",     "TextButton", "ToggleButton",
                                                     "Slider",     "Label",      "ComboBox",
                                                     "TextEditor", "Viewport",   "MouseEvent",
                                                     "KeyPress",   "ImageCache" };

/** The first GUI class that a line of code names, or an empty string. */
std::string guiClassIn (const std::string& code)
{
    const auto isWordChar = [] (char c) { return std::isalnum ((unsigned char) c) || c == '_'; };

    for (size_t i = 0; i < code.size();)
    {
        if (! isWordChar (code[i]))
        {
            ++i;
            continue;
        }

        auto end = i;
        while (end < code.size() && isWordChar (code[end]))
            ++end;

        const auto word = code.substr (i, end - i);
        const auto qualified = i >= 6 && code.compare (i - 6, 6, "juce::") == 0;

        if (guiClasses.count (word) > 0 || (qualified && guiClassesWithNamespace.count (word) > 0))
            return word;

        i = end;
    }

    return {};
}

// Blanking the strings blanks a quoted include's name too: the directive is
// found in the code (not in a comment) and its name read from the text.
bool isIncludeDirective (const std::string& code)
{
    const auto hash = code.find_first_not_of (" \t");

    if (hash == std::string::npos || code[hash] != '#')
        return false;

    const auto word = code.find_first_not_of (" \t", hash + 1);
    return word != std::string::npos && code.compare (word, 7, "include") == 0;
}

const std::regex includeName{ R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])" };

/** One source file of the core: its path relative to src/ and its text. */
struct SourceFile
{
    std::string path;
    std::string text;
};

/** One line of a source file: its number, its code (comments and literals
    blanked) and its text. */
struct SourceLine
{
    int number;
    std::string code, text;
};

std::vector<SourceLine> linesOf (const SourceFile& file)
{
    std::vector<SourceLine> lines;
    std::istringstream code (codeOnly (file.text)), text (file.text);
    SourceLine line{ 1, {}, {} };

    while (std::getline (code, line.code) && std::getline (text, line.text))
    {
        lines.push_back (line);
        ++line.number;
    }

    return lines;
}

/** The layer a quoted include of `file` reaches. The name is looked up beside
    the file first, then under src/, as the compiler does; a name found in
    neither place is placed by its own path. */
Layer includedLayer (const SourceFile& file, const std::string& name, const juce::File& src)
{
    const auto besideFile = file.path.substr (0, file.path.rfind ('/') + 1) + name;
    return layerOf (src.getChildFile (besideFile).existsAsFile() ? besideFile : name);
}

/** Each line of `file` that includes a GUI module or folder, or uses a GUI
    class, as "path:line: what". */
std::vector<std::string> guiUses (const SourceFile& file, const juce::File& src)
{
    std::vector<std::string> found;

    for (const auto& line : linesOf (file))
    {
        const auto where = file.path + ":" + std::to_string (line.number) + ": ";
        std::smatch match;

        if (isIncludeDirective (line.code))
        {
            if (std::regex_search (line.text, match, includeName))
            {
                const auto name = match[2].str();
                const auto gui = match[1].str() == "\""
                                     ? includedLayer (file, name, src) == Layer::gui
                                     : std::regex_search (name, guiModuleInclude);
                if (gui)
                    found.push_back (where + "includes " + name);
            }
        }
        else if (const auto name = guiClassIn (line.code); ! name.empty())
        {
            found.push_back (where + "uses " + name);
        }
    }

    return found;
}

/** Each quoted include of `file` that reaches a layer its own may not, as
    "path:line: what". */
std::vector<std::string> layeringBreaches (const SourceFile& file, const juce::File& src)
{
    std::vector<std::string> found;
    const auto from = layerOf (file.path);

    for (const auto& line : linesOf (file))
    {
        std::smatch match;

        if (! isIncludeDirective (line.code) || ! std::regex_search (line.text, match, includeName)
            || match[1].str() != "\"")
            continue;

        const auto name = match[2].str();
        const auto to = includedLayer (file, name, src);

        if (! mayInclude (from, to))
            found.push_back (file.path + ":" + std::to_string (line.number) + ": includes " + name
                             + " from " + layerName (to) + ", which " + layerName (from)
                             + " may not");
    }

    return found;
}

juce::File sourceFolder()
{
    return juce::File (TAMBERLO_SOURCE_DIR);
}

/** Every C++ file under the core folders. */
std::vector<SourceFile> coreSources()
{
    std::vector<SourceFile> files;
    const auto src = sourceFolder();

    for (const auto* folder : { "engine", "devices", "reels", "plugins", "exchange", "lounge" })
        for (const auto& f : src.getChildFile (folder).findChildFiles (
                 juce::File::findFiles, true, "*.h;*.cpp;*.inl;*.hpp;*.ipp"))
            files.push_back (
                { f.getRelativePathFrom (src).replaceCharacter ('\\', '/').toStdString(),
                  f.loadFileAsString().toStdString() });

    return files;
}

std::string joined (const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

TEST (CoreLayering, FindsGuiCodeButNotGuiWordsInProseOrText)
{
    struct Case
    {
        const char* name;
        const char* path;
        const char* text;
        bool isGui;
    };

    const Case cases[] = {
        { "gui module", "devices/X.cpp", "#include <juce_gui_basics/juce_gui_basics.h>\n", true },
        { "utils module", "engine/X.h", "#  include <juce_audio_utils/juce_audio_utils.h>\n",
          true },
        { "gui folder", "engine/X.cpp", "#include \"editor/MachineEditor.h\"\n", true },
        { "component base", "reels/X.h", "class Meter : public juce::Component\n{\n};\n", true },
        { "look", "devices/X.cpp", "static juce::LookAndFeel_V4 look;\n", true },
        { "alert", "engine/X.cpp", "    juce::AlertWindow::showMessageBoxAsync (icon, t, m);\n",
          true },
        { "message box", "reels/X.cpp", "NativeMessageBox::showAsync (options, nullptr);\n", true },
        { "painting", "devices/X.h", "void paint (juce::Graphics& g);\n", true },
        { "widget", "engine/X.h", "std::unique_ptr<juce::Slider> knob;\n", true },
        { "engine's tape folder", "engine/X.h", "#include \"tape/TapeTrack.h\"\n", false },
        { "processors module", "engine/X.h",
          "#include <juce_audio_processors/juce_audio_processors.h>\n", false },
        { "prose", "engine/X.cpp", "// a Component would repaint here\n/* Graphics */\n", false },
        { "parameter name", "engine/X.cpp", "addBool (l, \"SFX\", \"Disable Button Sounds\");\n",
          false },
        { "escaped quote", "engine/X.cpp", "auto s = \"\\\" Graphics\"; int x;\n", false },
        { "desktop folder", "reels/X.cpp", "F::getSpecialLocation (F::userDesktopDirectory);\n",
          false },
        { "editor pointer", "engine/X.h", "juce::AudioProcessorEditor* createEditor() override;\n",
          false },
        { "own widget word", "devices/X.h", "int Button = 0;\n", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (guiUses ({ c.path, c.text }, sourceFolder()).size(), c.isGui ? 1u : 0u);
    }
}

TEST (CoreLayering, TellsIncludesThatGoUpFromThoseThatGoDown)
{
    struct Case
    {
        const char* name;
        const char* path;
        const char* include;
        bool allowed;
    };

    const Case cases[] = {
        { "engine uses reels", "engine/E.h", "reels/ReelFiles.h", true },
        { "engine uses its tape model", "engine/E.h", "tape/TapeTrack.h", true },
        { "engine uses resources", "engine/E.cpp", "TamberloResources.h", true },
        { "reels uses the tape model", "reels/R.h", "engine/tape/TapeTrack.h", true },
        { "reels uses the engine", "reels/R.h", "engine/BrevoxaAudioProcessor.h", false },
        { "tape model uses the engine", "engine/tape/T.h", "engine/EngineNotices.h", false },
        { "tape model uses reels", "engine/tape/T.cpp", "reels/ReelName.h", false },
        { "tape model uses a neighbour", "engine/tape/T.h", "TapeChannel.h", true },
        { "devices uses the tape model", "devices/D.h", "engine/tape/TapeChannel.h", false },
        { "devices uses reels", "devices/D.cpp", "reels/ReelName.h", false },
        { "devices uses a neighbour", "devices/D.cpp", "SynthBlocks.h", true },
        { "engine uses plugins", "engine/E.cpp", "plugins/PluginCatalogue.h", true },
        { "plugins uses reels", "plugins/P.cpp", "reels/SafeFileWrite.h", true },
        { "plugins uses the engine", "plugins/P.cpp", "engine/BrevoxaAudioProcessor.h", false },
        { "reels uses plugins", "reels/R.cpp", "plugins/PluginCatalogue.h", false },
        { "exchange uses the engine", "exchange/X.cpp", "engine/BrevoxaAudioProcessor.h", true },
        { "engine uses the exchange", "engine/E.cpp", "exchange/ImportJob.h", false },
        { "exchange uses a screen", "exchange/X.cpp", "exchangescreens/ImportPanel.h", false },
        { "lounge uses the engine", "lounge/L.h", "engine/ConsoleMix.h", true },
        { "engine uses the lounge", "engine/E.cpp", "lounge/LoungePlayer.h", false },
        { "lounge uses a screen", "lounge/L.cpp", "loungescreens/LoungeRoomComponent.h", false },
        { "exchange uses the lounge", "exchange/X.cpp", "lounge/LoungePlayer.h", false },
        { "lounge uses the exchange", "lounge/L.cpp", "exchange/ImportJob.h", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto text = std::string ("#include \"") + c.include + "\"\n";
        EXPECT_EQ (layeringBreaches ({ c.path, text }, sourceFolder()).empty(), c.allowed);
    }
}

TEST (CoreLayering, CoreFoldersHoldNoGuiCode)
{
    const auto files = coreSources();
    std::set<Layer> layersSeen;
    std::vector<std::string> found;

    for (const auto& f : files)
    {
        layersSeen.insert (layerOf (f.path));
        const auto uses = guiUses (f, sourceFolder());
        found.insert (found.end(), uses.begin(), uses.end());
    }

    // An empty scan (a moved folder, a wrong path) would pass anything.
    EXPECT_EQ (layersSeen.size(), 7u) << "read " << files.size() << " files";
    EXPECT_TRUE (found.empty()) << joined (found);
}

TEST (CoreLayering, CoreFoldersIncludeOnlyTheLayersBelow)
{
    std::vector<std::string> found;

    for (const auto& f : coreSources())
    {
        const auto breaches = layeringBreaches (f, sourceFolder());
        found.insert (found.end(), breaches.begin(), breaches.end());
    }

    EXPECT_TRUE (found.empty()) << joined (found);
}

//==============================================================================
// The GUI folders over the core are layered too: app > editor > the screens
// below the editor > look. A folder may include its own files, the folders of
// a lower rank and the core; the screens of one rank do not include each
// other, so that each can be built and tested with the look alone.

struct GuiFolder
{
    const char* name;
    int rank;
    /** Folders of its own rank it may include, blank-separated: a screen
        that another screen of its rank holds. */
    const char* besides = "";

    bool mayUse (const GuiFolder& other) const
    {
        return other.rank < rank
               || (other.rank == rank
                   && juce::StringArray::fromTokens (besides, false).contains (other.name));
    }
};

// Every GUI folder under src/ has a row here: a folder without one fails the
// test, so that a new folder is placed before it is used.
const GuiFolder guiFolders[] = {
    { "app", 3 },                      // the application object, main window, menu bar, start-up
    { "editor", 2 },                   // the machine's face, which makes every screen below
    { "appscreens", 1 },               // the application's own panels and windows
    { "console", 1, "pluginscreens" }, // the mixing desk, which holds the studio rack
    { "exchangescreens", 1 },          // the exchange's screens
    { "loungescreens", 1 },            // the listening room's screens
    { "panels", 1 },                   // the editor's panels
    { "pluginscreens", 1, "panels" },  // plug-in screens; the racks open the device windows
    { "taperoom", 1 },                 // the reel library
    { "look", 0 },                     // looks, fonts, windows' helpers and the screen context
};

/** The row of the GUI folder that holds `path` (relative to src/); nullptr
    for the core, a file outside every folder, or a folder not placed. */
const GuiFolder* guiFolderOf (const std::string& path)
{
    const auto folder = path.substr (0, path.find ('/'));

    for (const auto& f : guiFolders)
        if (folder == f.name)
            return &f;

    return nullptr;
}

/** Each quoted include of the GUI file `file` that reaches a GUI folder above
    or beside its own, or a folder the table does not place, as
    "path:line: what"; a file in a folder the table does not place is one
    breach itself. */
std::vector<std::string> guiLayeringBreaches (const SourceFile& file, const juce::File& src)
{
    std::vector<std::string> found;
    const auto folderName = [] (const std::string& path)
    { return path.substr (0, path.find ('/')); };
    const auto* from = guiFolderOf (file.path);

    if (from == nullptr)
        return { file.path + ": lies in " + folderName (file.path)
                 + ", a GUI folder the layering table does not place" };

    for (const auto& line : linesOf (file))
    {
        std::smatch match;

        if (! isIncludeDirective (line.code) || ! std::regex_search (line.text, match, includeName)
            || match[1].str() != "\"")
            continue;

        const auto name = match[2].str();
        const auto besideFile = file.path.substr (0, file.path.rfind ('/') + 1) + name;
        const auto path = src.getChildFile (besideFile).existsAsFile() ? besideFile : name;

        if (layerOf (path) != Layer::gui)
            continue; // the core and what is not ours to place

        const auto where = file.path + ":" + std::to_string (line.number) + ": includes " + name;

        if (const auto* to = guiFolderOf (path); to == nullptr)
            found.push_back (where + " from " + folderName (path)
                             + ", a GUI folder the layering table does not place");
        else if (to != from && ! from->mayUse (*to))
            found.push_back (where + " from " + to->name + ", which " + from->name + " may not");
    }

    return found;
}

/** Every C++ file under src/ outside the core folders. */
std::vector<SourceFile> guiSources()
{
    std::vector<SourceFile> files;
    const auto src = sourceFolder();
    const std::set<juce::String> core{
        "engine", "devices", "reels", "plugins", "exchange", "lounge"
    };

    for (const auto& folder : src.findChildFiles (juce::File::findDirectories, false))
        if (core.count (folder.getFileName()) == 0)
            for (const auto& f :
                 folder.findChildFiles (juce::File::findFiles, true, "*.h;*.cpp;*.inl;*.hpp;*.ipp"))
                files.push_back (
                    { f.getRelativePathFrom (src).replaceCharacter ('\\', '/').toStdString(),
                      f.loadFileAsString().toStdString() });

    return files;
}

TEST (GuiLayering, TellsIncludesThatGoDownFromThoseThatGoUpOrAcross)
{
    struct Case
    {
        const char* name;
        const char* path;
        const char* include;
        bool allowed;
    };

    const Case cases[] = {
        { "console uses the look", "console/C.cpp", "look/ModernLookAndFeel.h", true },
        { "console uses the engine", "console/C.cpp", "engine/BrevoxaAudioProcessor.h", true },
        { "console uses a neighbour", "console/C.cpp", "StripText.h", true },
        { "console uses the editor", "console/C.cpp", "editor/BrevoxaAudioProcessorEditor.h",
          false },
        { "console uses the tape room", "console/C.cpp", "taperoom/TapeRoomComponent.h", false },
        { "console uses the studio rack", "console/C.cpp", "pluginscreens/StudioRackComponent.h",
          true },
        { "studio rack uses the console", "pluginscreens/P.cpp", "console/ChannelStripComponent.h",
          false },
        { "rack opens a device window", "pluginscreens/P.cpp", "panels/InternalEffectWindow.h",
          true },
        { "console uses a device window", "console/C.cpp", "panels/InternalEffectWindow.h", false },
        { "settings page uses the editor", "appscreens/A.cpp",
          "editor/BrevoxaAudioProcessorEditor.h", false },
        { "tape room uses the app", "taperoom/T.cpp", "app/MainWindow.h", false },
        { "editor uses the app", "editor/E.cpp", "app/BrevoxaApp.h", false },
        { "editor uses a screen", "editor/E.cpp", "appscreens/SettingsPanel.h", true },
        { "editor uses the console", "editor/E.h", "console/StudioConsoleComponent.h", true },
        { "app uses the editor", "app/A.cpp", "editor/BrevoxaAudioProcessorEditor.h", true },
        { "app uses the tape room", "app/A.cpp", "taperoom/TapeRoomComponent.h", true },
        { "look uses the console", "look/L.cpp", "console/StripText.h", false },
        { "look uses the engine", "look/L.cpp", "engine/BrevoxaAudioProcessor.h", true },
        { "look uses resources", "look/L.cpp", "TamberloPictures.h", true },
        { "screen uses an unplaced folder", "console/C.cpp", "newscreens/N.h", false },
        { "unplaced folder uses the look", "newscreens/N.cpp", "look/MachineFonts.h", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto text = std::string ("#include \"") + c.include + "\"\n";
        EXPECT_EQ (guiLayeringBreaches ({ c.path, text }, sourceFolder()).empty(), c.allowed);
    }
}

TEST (GuiLayering, GuiFoldersIncludeOnlyTheLayersBelow)
{
    const auto files = guiSources();
    std::set<std::string> foldersSeen;
    std::vector<std::string> found;

    for (const auto& f : files)
    {
        foldersSeen.insert (f.path.substr (0, f.path.find ('/')));
        const auto breaches = guiLayeringBreaches (f, sourceFolder());
        found.insert (found.end(), breaches.begin(), breaches.end());
    }

    // An empty scan (a moved folder, a wrong path) would pass anything.
    EXPECT_GE (foldersSeen.size(), 7u) << "read " << files.size() << " files";
    EXPECT_TRUE (found.empty()) << joined (found);
}

//==============================================================================
// The engine's parts include one another without a loop. A part is a file
// stem of src/engine (X.h and X.cpp are one part; the processor's definition,
// split over BrevoxaAudioProcessor_*.cpp, is the processor): two parts that
// need each other can be neither built, nor read, nor tested apart.

/** The part a file of src/engine belongs to. */
std::string enginePartOf (const std::string& path)
{
    const std::string processor = "BrevoxaAudioProcessor";
    auto name = path.substr (path.rfind ('/') + 1);
    name = name.substr (0, name.find ('.'));
    return name.rfind (processor + "_", 0) == 0 ? processor : name;
}

/** Which part includes which (from, to). */
using PartEdges = std::set<std::pair<std::string, std::string>>;

/** The parts' includes among `files` (paths relative to src/): quoted includes
    that name another of the files, looked up beside the including file first
    and then under src/, as the compiler does. */
PartEdges enginePartEdges (const std::vector<SourceFile>& files)
{
    std::set<std::string> paths;

    for (const auto& f : files)
        paths.insert (f.path);

    PartEdges edges;

    for (const auto& f : files)
    {
        const auto folder = f.path.substr (0, f.path.rfind ('/') + 1);

        for (const auto& line : linesOf (f))
        {
            std::smatch match;

            if (! isIncludeDirective (line.code)
                || ! std::regex_search (line.text, match, includeName) || match[1].str() != "\"")
                continue;

            const auto name = match[2].str();
            const auto target = paths.count (folder + name) > 0 ? folder + name : name;

            if (paths.count (target) == 0)
                continue;

            const auto from = enginePartOf (f.path);
            const auto to = enginePartOf (target);

            if (from != to)
                edges.insert ({ from, to });
        }
    }

    return edges;
}

/** Follows the includes from the last part of `path`, depth first; a part met
    again while still on the path closes a loop, which goes into `loop`. */
bool findLoopFrom (const PartEdges& edges, std::vector<std::string>& path,
                   std::set<std::string>& cleared, std::string& loop)
{
    const auto part = path.back();

    for (auto e = edges.lower_bound ({ part, {} }); e != edges.end() && e->first == part; ++e)
    {
        const auto& next = e->second;

        for (size_t i = 0; i < path.size(); ++i)
        {
            if (path[i] != next)
                continue;

            for (size_t j = i; j < path.size(); ++j)
                loop += path[j] + " -> ";

            loop += next;
            return true;
        }

        if (cleared.count (next) > 0)
            continue;

        path.push_back (next);

        if (findLoopFrom (edges, path, cleared, loop))
            return true;

        path.pop_back();
    }

    cleared.insert (part);
    return false;
}

/** A loop of includes between parts as "A -> B -> A"; empty when there is none. */
std::string includeLoop (const PartEdges& edges)
{
    std::set<std::string> cleared;
    std::string loop;

    for (const auto& e : edges)
    {
        std::vector<std::string> path{ e.first };

        if (cleared.count (e.first) == 0 && findLoopFrom (edges, path, cleared, loop))
            return loop;
    }

    return {};
}

/** The C++ files directly in src/engine; its tape folder is a layer of its own. */
std::vector<SourceFile> engineSources()
{
    std::vector<SourceFile> files;
    const std::string engine = "engine/";

    for (auto& f : coreSources())
        if (f.path.rfind (engine, 0) == 0 && f.path.find ('/', engine.size()) == std::string::npos)
            files.push_back (std::move (f));

    return files;
}

TEST (CoreLayering, FindsALoopOfIncludesBetweenEngineParts)
{
    struct Case
    {
        const char* name;
        std::vector<SourceFile> files;
        const char* loop;
    };

    const Case cases[] = {
        { "two parts that include each other",
          { { "engine/A.h", "#include \"B.h\"\n" },
            { "engine/B.h", "" },
            { "engine/B.cpp", "#include \"B.h\"\n#include \"A.h\"\n" } },
          "A -> B -> A" },
        { "a loop of three parts",
          { { "engine/A.h", "" },
            { "engine/A.cpp", "#include \"A.h\"\n#include \"B.h\"\n" },
            { "engine/B.h", "" },
            { "engine/B.cpp", "#include \"C.h\"\n" },
            { "engine/C.h", "#include \"engine/A.h\"\n" } },
          "A -> B -> C -> A" },
        { "through the processor's split definition",
          { { "engine/BrevoxaAudioProcessor.h", "" },
            { "engine/BrevoxaAudioProcessor_Callback.cpp",
              "#include \"BrevoxaAudioProcessor.h\"\n#include \"Worker.h\"\n" },
            { "engine/Worker.h", "#include \"BrevoxaAudioProcessor.h\"\n" } },
          "BrevoxaAudioProcessor -> Worker -> BrevoxaAudioProcessor" },
        { "a diamond",
          { { "engine/A.h", "#include \"B.h\"\n#include \"C.h\"\n" },
            { "engine/B.h", "#include \"D.h\"\n" },
            { "engine/C.h", "" },
            { "engine/C.cpp", "#include \"C.h\"\n#include \"D.h\"\n" },
            { "engine/D.h", "" } },
          "" },
        { "an own header, a commented include and a file of another folder",
          { { "engine/A.h", "// #include \"B.h\"\n#include \"tape/T.h\"\n" },
            { "engine/A.cpp", "#include \"A.h\"\n" },
            { "engine/B.h", "#include \"A.h\"\n" } },
          "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (includeLoop (enginePartEdges (c.files)), c.loop);
    }
}

TEST (CoreLayering, EnginePartsIncludeOneAnotherWithoutALoop)
{
    const auto edges = enginePartEdges (engineSources());

    // An empty scan (a moved folder, a wrong path) would pass anything.
    EXPECT_GT (edges.count ({ "BrevoxaAudioProcessor", "Transport" }), 0u);
    EXPECT_GT (edges.count ({ "Transport", "TapeSection" }), 0u);

    const auto loop = includeLoop (edges);
    EXPECT_TRUE (loop.empty()) << "the engine's parts include one another in a loop: " << loop;
}
} // namespace

//==============================================================================
// Threads of our own start as plain threads (EngineJob, or a detached one): the
// framework's one-shot launch deletes its thread object on the new thread while
// the start may still hold that object's lock (ThreadSanitizer: "destroy of a
// locked mutex").

TEST (SourceRules, NoThreadStartsThroughTheFrameworksOneShotLaunch)
{
    auto files = coreSources();
    const auto gui = guiSources();
    files.insert (files.end(), gui.begin(), gui.end());
    std::vector<std::string> found;

    for (const auto& f : files)
        for (const auto& line : linesOf (f))
            if (line.code.find ("Thread::launch") != std::string::npos)
                found.push_back (f.path + ":" + std::to_string (line.number) + ": " + line.text);

    // An empty scan (a moved folder, a wrong path) would pass anything.
    EXPECT_GT (files.size(), 100u);
    EXPECT_TRUE (found.empty()) << joined (found);
}
