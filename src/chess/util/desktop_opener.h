#pragma once
// The desktop's default opener (xdg-open), started without a shell with one argument, so that
// no text handed to it is ever read as a command.

#include <functional>
#include <string>

// Starts the opener with `argument`; with `wait` the call returns when the opener has ended,
// else the opener's end is collected aside, on a helper thread. Either way `onEnd` (when given)
// is called with the opener's exit status (128 + the signal number when a signal ended it),
// on the calling thread or on that helper thread. False when it cannot be started;
// `startError` then receives the error number of the failed start.
bool LaunchDesktopOpener(const std::string& argument, bool wait, int* startError = nullptr,
                         std::function<void(int exitStatus)> onEnd = {});
// Opens a file in the desktop's default program and waits for the opener to end. False only
// when the opener cannot be started (`startError` receives the error number, else 0).
bool ShowFileInEditor(const char* path, int* startError = nullptr);
