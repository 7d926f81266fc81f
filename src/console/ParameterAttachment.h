#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** Attaches a console control to the parameter of the given id, dropping the
    old attachment first; without such a parameter (a build or reel without
    it) the control stays unattached. Attachment is the framework's slider or
    button attachment. Message thread. */
template <typename Attachment, typename Control>
void attachToParameter (std::unique_ptr<Attachment>& attachment,
                        juce::AudioProcessorValueTreeState& parameters, const juce::String& id,
                        Control& control)
{
    attachment.reset();
    if (parameters.getParameter (id) != nullptr)
        attachment = std::make_unique<Attachment> (parameters, id, control);
}
