// Checks the scale the framework gives each screen against Ubuntu's factor in dconf, and has the
// framework read its displays again while the two differ. makeSure drives this: it lists the
// outputs through XRandR, looks up each one's factor once, then alternates agrees with a refresh.
// Outputs and displays are paired by their top-left pixel, while factors are found by output name.
// A screen that lacks a factor or a matching display counts as agreeing.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "DesktopScale.h"

#include <dconf.h>

#include <cmath>
#include <map>

namespace
{
constexpr auto ubuntuFactorsKey = "/com/ubuntu/user-interface/scale-factor";

/** The screens the framework's displays come from (it reads them through
    XRandR too), with their names. */
std::vector<DesktopScale::Output> outputsOf (::Display* display)
{
    std::vector<DesktopScale::Output> outputs;
    auto* x = juce::X11Symbols::getInstance();
    int opcode = 0, firstEvent = 0, firstError = 0;

    // Without RandR the list stays empty, which agrees accepts, so makeSure then returns true
    // without a refresh.
    if (! x->xQueryExtension (display, "RANDR", &opcode, &firstEvent, &firstError))
        return outputs;

    for (int screen = 0; screen < x->xScreenCount (display); ++screen)
    {
        auto* resources = x->xRRGetScreenResources (display, x->xRootWindow (display, screen));

        if (resources == nullptr)
            continue;

        for (int i = 0; i < resources->noutput; ++i)
        {
            auto* output = x->xRRGetOutputInfo (display, resources, resources->outputs[i]);

            if (output == nullptr)
                continue;

            // An output without a CRTC shows no picture and has no position to pair with a
            // display.
            if (output->crtc != 0)
            {
                if (auto* crtc = x->xRRGetCrtcInfo (display, resources, output->crtc))
                {
                    outputs.push_back ({ juce::String (output->name), { crtc->x, crtc->y } });
                    x->xRRFreeCrtcInfo (crtc);
                }
            }

            x->xRRFreeOutputInfo (output);
        }

        x->xRRFreeScreenResources (resources);
    }

    return outputs;
}

bool scaleComesFromXSettings()
{
    auto* system = juce::XWindowSystem::getInstance();
    auto* settings = system != nullptr ? system->getXSettings() : nullptr;

    if (settings == nullptr)
        return false;

    // A missing, zero or negative setting does not count, so the dconf factors are still
    // consulted.
    const auto factor =
        settings->getSetting (juce::XWindowSystem::getWindowScalingFactorSettingName());
    return factor.isValid() && factor.integerValue > 0;
}
} // namespace

std::optional<double> DesktopScale::ubuntuDisplayScale (const juce::String& output)
{
    auto* client = dconf_client_new();
    auto* factors = dconf_client_read (client, ubuntuFactorsKey);
    std::optional<double> scale;

    // The lookup needs a dictionary, so the type is checked first; an unset key reads as null.
    if (factors != nullptr && g_variant_is_of_type (factors, G_VARIANT_TYPE ("a{si}")))
    {
        gint32 eighths = 0;

        // The "i" format writes a 32-bit integer, hence gint32. A stored 12 gives 12 / 8.0 = 1.5;
        // zero or less leaves the scale empty.
        if (g_variant_lookup (factors, output.toRawUTF8(), "i", &eighths) && eighths > 0)
            scale = eighths / 8.0;
    }

    // The read hands over a reference to release here, and g_variant_unref does not take null.
    if (factors != nullptr)
        g_variant_unref (factors);

    g_object_unref (client);
    return scale;
}

bool DesktopScale::agrees (
    const juce::Array<juce::Displays::Display>& displays, const std::vector<Output>& outputs,
    const std::function<std::optional<double> (const juce::String&)>& scaleFor)
{
    const auto globalScale = juce::Desktop::getInstance().getGlobalScaleFactor();

    for (const auto& output : outputs)
    {
        const auto wanted = scaleFor (output.name);

        if (! wanted.has_value())
            continue;

        // The framework's scale includes the app's global factor, which is divided out first: 3.0
        // under a global 2.0 compares as 1.5. The 0.01 margin absorbs rounding.
        for (const auto& display : displays)
            if (display.topLeftPhysical == output.topLeftPhysical
                && std::abs (display.scale / globalScale - *wanted) > 0.01)
                return false;
    }

    return true;
}

bool DesktopScale::makeSure (int tries)
{
    // Outside a standalone app the framework keeps every scale at 1.
    if (! juce::JUCEApplicationBase::isStandaloneApp() || scaleComesFromXSettings())
        return true;

    auto* system = juce::XWindowSystem::getInstance();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;

    if (display == nullptr)
        return true;

    std::vector<Output> outputs;
    {
        // The lock covers just the X calls and is released before the dconf reads and refreshes.
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        outputs = outputsOf (display);
    }

    // The desktop's factors, read once: only the framework's read is retried.
    std::map<juce::String, std::optional<double>> factors;

    for (const auto& output : outputs)
        factors[output.name] = ubuntuDisplayScale (output.name);

    const auto factorOf = [&factors] (const juce::String& name) { return factors[name]; };
    auto& framework = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());

    // The check precedes the count, so 3 tries mean up to three refreshes and four checks; 0
    // checks once.
    for (int i = 0;; ++i)
    {
        if (agrees (framework.displays, outputs, factorOf))
            return true;

        if (i == tries)
            return false;

        // Each read waits at most 200 ms for the dconf program: a second one,
        // past the start's rush, mostly gets it.
        framework.refresh();
    }
}
