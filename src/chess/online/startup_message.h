#pragma once
// The start-up message: once per start the message file "cfg/config.cfg" is fetched from the
// maker's web server and at most one message not yet shown that applies to the running
// version is shown; the id of the last message shown is kept in options.ini
// ("LastProcessedMsgId"), so each message is shown once.
//
// A line of the message file: "id;version rule;(not read);text", the rule "*", "ANY", "ALL"
// or "major.minor[.patch]" (the highest version the message applies to). Empty lines and
// lines that begin with "//" are skipped.

#include <string>

class HTTPConnect;

// The start-up step: fetches the message file from the host the options name
// (g_sMessageServerHost, chess/util/options.h) and shows what is due.
void TarnwickInit();
// Fetches the message file through the connection and shows what is due (at most one).
void TarnwickInit(HTTPConnect& server);
// Shows the messages of the file text that are due; with onlyFirst at most one.
void ProcessConfig(const std::string& text, bool onlyFirst, const std::string& host);
// Shows the line's message when its id is above lastId and its rule covers the running
// version; returns its id, 0 when nothing was shown.
unsigned long ProcessMsg(const std::string& line, unsigned long lastId, const std::string& host);
unsigned long GetLastProcessedMsgId();
void SetLastProcessedMsgId(unsigned long id);
// Whether the running version (9.3.0) is lower than or equal to the given one.
bool IsCurrentVersionBelowOrEqualTo(int major, int minor, int patch);
