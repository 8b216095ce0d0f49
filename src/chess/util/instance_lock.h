#pragma once
// One instance of the program per working folder is what the program expects: every instance
// claims the folder it works in, the first and every later one alike, and one started in a
// folder that another running instance claims can say so. Two instances on the same folder
// work on the same problem file, options and temporary data without seeing each other's
// changes, and each sizes its memory as if it ran alone.

#include <string>

// The file in the working folder on which the claim is held. It stays there after the program
// ends: removing it on exit could take it from under an instance that has just opened it, which
// would then hold a claim on a file no later instance can find.
constexpr const wchar_t* kInstanceLockFileName = L"instance.lock";

// Claims the folder for this process until the process ends (a shared lock on the lock file,
// which the system releases with the process however it ends, so a crashed instance leaves no
// stale claim). True when another running process claims the folder; false when none does,
// and when the lock file can neither be made nor opened (a folder the program cannot read:
// no instance can be told from another there). Asked again for a folder it has claimed, it
// answers as it did then: holding a claim itself, the process can no longer tell whether
// another still holds one.
bool IsAnotherInstanceRunningIn(const std::wstring& directory);

// At start-up: claims the working folder and, when another instance already runs in it, acts
// on the option WarnAboutSecondInstanceOfProgram: 0 says nothing, 2 queues the warning box for
// the end of start-up, any other value gives the status-bar note as the result. The result is
// empty when there is nothing for the status bar.
std::wstring WarnAboutSecondInstance(const std::wstring& directory);
