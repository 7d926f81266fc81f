// Synthesises the machine's own transport sounds as stereo 24-bit 44.1 kHz
// WAV images (nothing is sampled from anywhere else) and writes them as a C++
// source that embeds them for TamberloResources::getNamedResource:
//   sound_maker <output .cpp> [<folder for the .wav files>]

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <functional>

namespace
{
constexpr double sampleRate = 44100.0;

struct Partial
{
    double frequencyHz, amplitude, decayPerSecond;
};

// A struck mechanical part: decaying partials, a short noise transient and a
// slightly different right channel so the sound is not dead centre.
juce::AudioBuffer<float> strike (double seconds, const std::vector<Partial>& partials,
                                 double noiseAmount, double noiseDecay, juce::int64 seed)
{
    const auto length = (int) std::lround (seconds * sampleRate);
    juce::AudioBuffer<float> buffer (2, length);
    juce::Random random (seed);

    for (int ch = 0; ch < 2; ++ch)
    {
        double lowPassed = 0.0;
        const auto detune = ch == 0 ? 1.0 : 1.004;

        for (int i = 0; i < length; ++i)
        {
            const auto t = i / sampleRate;
            double value = 0.0;

            for (const auto& p : partials)
                value +=
                    p.amplitude * std::exp (-p.decayPerSecond * t)
                    * std::sin (juce::MathConstants<double>::twoPi * p.frequencyHz * detune * t);

            // Noise through a one-pole low-pass: the click of metal on metal.
            lowPassed += 0.35 * ((random.nextDouble() * 2.0 - 1.0) - lowPassed);
            value += noiseAmount * std::exp (-noiseDecay * t) * lowPassed;

            // Short fade at the end so the file stops without a click of its own.
            const auto tail = juce::jmin (1.0, (length - i) / (0.01 * sampleRate));
            buffer.setSample (ch, i, (float) (value * tail));
        }
    }

    return buffer;
}

void mixInto (juce::AudioBuffer<float>& target, const juce::AudioBuffer<float>& source,
              double atSeconds)
{
    const auto start = (int) std::lround (atSeconds * sampleRate);
    const auto count = juce::jmin (source.getNumSamples(), target.getNumSamples() - start);

    for (int ch = 0; ch < 2; ++ch)
        target.addFrom (ch, start, source, ch, 0, count);
}

juce::AudioBuffer<float> buttonClick()
{
    return strike (0.25, { { 2300.0, 0.25, 90.0 }, { 3900.0, 0.12, 120.0 }, { 820.0, 0.18, 60.0 } },
                   0.9, 160.0, 11);
}

juce::AudioBuffer<float> solenoidThunk()
{
    auto sound = strike (1.08, { { 68.0, 0.55, 7.0 }, { 137.0, 0.3, 11.0 }, { 1480.0, 0.05, 9.0 } },
                         0.6, 45.0, 23);
    mixInto (sound, strike (0.2, { { 3100.0, 0.08, 70.0 } }, 0.4, 120.0, 29), 0.02);
    return sound;
}

juce::AudioBuffer<float> buttonStop()
{
    auto sound = strike (0.5, { { 1900.0, 0.22, 80.0 }, { 640.0, 0.2, 35.0 } }, 0.8, 140.0, 37);
    // The brake catching the reels a moment after the key.
    mixInto (sound, strike (0.35, { { 95.0, 0.35, 14.0 }, { 410.0, 0.1, 25.0 } }, 0.3, 60.0, 41),
             0.09);
    return sound;
}

juce::MemoryBlock encodeWav (juce::AudioBuffer<float> sound)
{
    const auto peak = sound.getMagnitude (0, sound.getNumSamples());
    if (peak > 0.0f)
        sound.applyGain (0.89f / peak);

    juce::MemoryBlock image;
    {
        auto* stream = new juce::MemoryOutputStream (image, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream, sampleRate, 2, 24, {}, 0));

        if (writer == nullptr)
        {
            delete stream;
            return {};
        }

        writer->writeFromAudioSampleBuffer (sound, 0, sound.getNumSamples());
    } // the writer owns the stream and finishes the header when it goes

    return image;
}

juce::String identifierFor (const juce::String& fileName)
{
    return fileName.replaceCharacter ('.', '_');
}

// Written through a stream: appending to one growing String is quadratic.
void writeCppArray (juce::MemoryOutputStream& out, const juce::String& identifier,
                    const juce::MemoryBlock& data)
{
    out << "static const unsigned char " << identifier << "[] = {";

    for (size_t i = 0; i < data.getSize(); ++i)
    {
        if (i % 20 == 0)
            out << "\n    ";
        out << (int) static_cast<unsigned char> (data[i]) << ",";
    }

    out << "\n};\n\n";
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2 && argc != 3)
    {
        std::fprintf (stderr, "usage: sound_maker <output .cpp> [<folder for the .wav files>]\n");
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto source = cwd.getChildFile (argv[1]);
    const auto wavFolder = argc == 3 ? cwd.getChildFile (argv[2]) : juce::File();

    const std::pair<const char*, std::function<juce::AudioBuffer<float>()>> sounds[] = {
        { "button_click.wav", buttonClick },
        { "solenoid_thunk.wav", solenoidThunk },
        { "button_stop.wav", buttonStop },
    };

    juce::MemoryOutputStream text;
    text << "// Generated by tools/sound_maker. Do not edit.\n"
            "#include \"TamberloResources.h\"\n\n#include <cstring>\n\n"
            "namespace\n{\n";
    juce::String lookup;

    for (const auto& [name, make] : sounds)
    {
        const auto image = encodeWav (make());

        if (image.isEmpty())
        {
            std::fprintf (stderr, "sound_maker: cannot encode %s\n", name);
            return 1;
        }

        if (wavFolder != juce::File()
            && ! (wavFolder.createDirectory()
                  && wavFolder.getChildFile (name).replaceWithData (image.getData(),
                                                                    image.getSize())))
        {
            std::fprintf (stderr, "sound_maker: cannot write %s\n", name);
            return 1;
        }

        const auto id = identifierFor (name);
        writeCppArray (text, id, image);
        lookup << "    if (std::strcmp (name, \"" << name << "\") == 0)\n"
               << "    {\n        size = (int) sizeof (" << id << ");\n        return " << id
               << ";\n    }\n";
    }

    text << "} // namespace\n\nconst unsigned char* TamberloResources::getNamedResource (const "
            "char* name, int& size)\n{\n"
         << lookup << "    size = 0;\n    return nullptr;\n}\n";

    if (! source.replaceWithData (text.getData(), text.getDataSize()))
    {
        std::fprintf (stderr, "sound_maker: cannot write %s\n",
                      source.getFullPathName().toRawUTF8());
        return 1;
    }

    return 0;
}
