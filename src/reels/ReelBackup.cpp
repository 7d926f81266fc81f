#include "ReelBackup.h"

namespace ReelBackup
{
juce::Result zipReelFolder (const juce::File&, const juce::String&, const juce::File& target,
                            double& progress, std::function<bool()>)
{
    progress = 1.0;
    return juce::Result::fail ("Backups cannot be written yet: " + target.getFullPathName());
}

bool isReelBackupArchive (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    juce::ZipFile zip (file);
    return zip.getNumEntries() > 0;
}

juce::String importReelBackupZip (const juce::File&, const juce::File& archive,
                                  juce::String* problem)
{
    if (problem != nullptr)
        *problem = "Backups cannot be imported yet: " + archive.getFileName();

    return {};
}
} // namespace ReelBackup
