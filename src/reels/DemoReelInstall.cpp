#include "DemoReelInstall.h"

// The demo reel's archive and its unpacking come with the demo reel's own
// change; until then a first start installs no demo.
void installDemoReel (const juce::File&, const juce::String&) {}
