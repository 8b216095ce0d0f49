#pragma once
// Files and addresses opened in the desktop's default programs (through xdg-open). A target
// that cannot be opened because the file is missing or the opener cannot be started is named in
// the status bar with the reason. GUI thread only.

#include <string>

// Starts the opener with the target (an address, or a file name relative to the current
// directory). When the opener cannot be started, the status bar says so and names the target.
// Returns whether the opener was started.
bool OpenInDesktop(const std::string& target);
// The same for a local file: `path` names it for the existence test, `target` is what the
// opener gets. A missing file is named in the status bar and nothing is started.
bool OpenFileInDesktop(const std::string& path, const std::string& target);

// The current directory, ending in "/".
std::string CurrentDirectoryPath();
// "file://" and the path, every byte but letters, digits and - . _ ~ / percent-encoded.
std::string FileAddressOf(const std::string& path);
// The local path of a "file://" address (percent-escapes decoded); empty for any other address.
std::string LocalPathOfFileAddress(const std::string& address);
