// The JUCE module sources are added to this target by CMake; this file only
// gives the static library a translation unit of its own.
