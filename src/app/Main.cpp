/*
 * Gives the program its entry point, with BrevoxaApp as the application.
 */
#include "BrevoxaApp.h"

START_JUCE_APPLICATION (BrevoxaApp)
