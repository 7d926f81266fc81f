/*
 * Replaces files by writing a complete temporary beside the target and then renaming it over the
 * target, so a failure along the way leaves the old content in place. The temporary's name is
 * derived from the target's, which lets a later write find and remove a leftover, and lets the
 * sweep recognise leftovers by name alone. The functions that build names and those that test them
 * must therefore change together.
 */
#include "SafeFileWrite.h"

#include "CheckedFileOutput.h"
#include "TemporaryFileLock.h"

namespace SafeFileWrite
{
namespace
{
juce::Result failure (const juce::String& what, const juce::File& file, const juce::String& why)
{
    return juce::Result::fail (what + " " + file.getFullPathName()
                               + (why.isNotEmpty() ? ": " + why : juce::String()));
}

/** The framework's temporary file for `target`: its stem, "_temp", a
    hexadecimal number, then its extension; a leading dot when hidden. */
bool isFrameworkTemporaryOf (const juce::String& name, const juce::String& target)
{
    const auto stem = target.upToLastOccurrenceOf (".", false, false);
    const auto extension = target.fromLastOccurrenceOf (".", true, false);
    const auto plain = name.startsWithChar ('.') ? name.substring (1) : name;

    if (! plain.startsWith (stem + "_temp") || ! plain.endsWith (extension))
        return false;

    // The 5 is the length of "_temp". For target "shelf_layout.xml" and name
    // "shelf_layout_temp3fa.xml", characters 17 up to 20 give "3fa", which is accepted; an empty
    // number is not.
    const auto digits = plain.substring (stem.length() + 5, plain.length() - extension.length());
    return digits.isNotEmpty() && digits.containsOnly ("0123456789abcdef");
}
} // namespace

juce::File temporaryFor (const juce::File& target)
{
    return target.getSiblingFile (temporaryPrefix + target.getFileName());
}

juce::File uniqueHiddenTemporaryFor (const juce::File& target)
{
    // toHexString drops leading zeros, so short tags are padded to the fixed width that
    // isUniqueHiddenTemporary expects.
    const auto tag = juce::String::toHexString (juce::Random().nextInt64())
                         .toLowerCase()
                         .paddedLeft ('0', renderTagDigits);
    return target.getSiblingFile (renderTemporaryPrefix + tag + "." + target.getFileName());
}

bool isUniqueHiddenTemporary (const juce::String& name)
{
    const juce::String prefix (renderTemporaryPrefix);

    if (! name.startsWith (prefix))
        return false;

    // Exactly the tag's width of lower-case hexadecimal, a dot and a name.
    const auto rest = name.substring (prefix.length());
    // The length must exceed the tag plus the dot, so at least one character of the target's name
    // follows.
    return rest.length() > renderTagDigits + 1
           && rest.substring (0, renderTagDigits).containsOnly ("0123456789abcdef")
           && rest[renderTagDigits] == '.';
}

juce::Result write (const juce::File& target,
                    const std::function<void (juce::OutputStream&)>& writer)
{
    const auto temp = temporaryFor (target);

    // Tested before the deletion below, since deleteFile can also remove an empty folder.
    if (temp.isDirectory())
        return failure ("Could not write", target, "a folder is in the way of its temporary file");

    if (temp.exists() && ! temp.deleteFile())
        return failure ("Could not write", target, "an old temporary file could not be removed");

    {
        // The inner scope destroys the stream before the rename, because Windows may refuse to
        // move a file that is still open.
        CheckedFileOutput out (temp, 16384);

        if (! out.openedOk())
            return failure ("Could not write", target, out.getStatus().getErrorMessage());

        writer (out);

        // The result is checked before the rename, so an incomplete temporary does not replace the
        // target.
        if (const auto written = out.finish(); written.failed())
        {
            temp.deleteFile();
            return failure ("Could not write", target, written.getErrorMessage());
        }
    }

    // A rename over the old file: at any instant the target is whole, old or new.
    if (! temp.replaceFileIn (target))
    {
        temp.deleteFile();
        return failure ("Could not replace", target, "the new file could not be moved over it");
    }

    return juce::Result::ok();
}

int sweepTemporaries (const juce::File& folder, const juce::StringArray& targets)
{
    int removed = 0;

    for (const auto& entry :
         juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        const auto name = file.getFileName();
        auto temporary = name.startsWith (temporaryPrefix)
                         || name.startsWith ("." + juce::String (temporaryPrefix));

        // The targets matter only for the framework's naming pattern; files with this code's own
        // prefix qualify whatever they were written for.
        for (const auto& target : targets)
            temporary = temporary || isFrameworkTemporaryOf (name, target);

        // A matching name is not enough: the file counts as removed only when removeIfUnheld says
        // so.
        if (temporary && TemporaryFileLock::removeIfUnheld (file))
            ++removed;
    }

    return removed;
}
} // namespace SafeFileWrite
