// What highwater-history asks of the desktop it runs on: a console window of its own kept open,
// whether a person is there to answer a question or to see a page, and the browser that shows one. One body per
// platform (DesktopPosix.cpp, DesktopWindows.cpp).
#pragma once

#include <filesystem>

// In a console window of its own (a folder dropped on the program, or a double-click), what was
// said stays until the player has read it: the window would close the moment the program ends.
void keepWindowOpen();
// Whether a person can answer a question: standard input is a terminal (on Windows, a console).
bool canAsk();
// Whether a person at a screen will see a page opened now: output goes to a terminal (and, off
// Windows, a desktop session runs), and HIGHWATER_NO_OPEN is not "1".
bool interactive();
// Starts the default browser on a file and leaves it running on its own; never waits for it.
bool openInBrowser(const std::filesystem::path& file);
