#pragma once
// The desktop's default opener (xdg-open), started without a shell with one argument, so that
// no text handed to it is ever read as a command.

#include <string>

// Starts the opener with `argument`; with `wait` the call returns when the opener has ended
// (its exit status is not examined), else the opener's end is collected aside. False when it
// cannot be started.
bool LaunchDesktopOpener(const std::string& argument, bool wait);
// Opens a file in the desktop's default program and waits for the opener to end.
bool ShowFileInEditor(const char* path);
