#pragma once
// The default hosts of the online services ("name" or "name:port", no scheme or path); the
// options "TablebaseHost" and "MessageServerHost" of options.ini name others.

// The endgame tablebase service (its HTTP API answers "standard?fen=" requests).
inline constexpr const char* TABLEBASE_HOST = "tablebase.lichess.ovh";

// The maker's web server of the start-up message file. This build knows of none, so by default
// no message is fetched; a host named in the options is asked.
inline constexpr const char* MESSAGE_SERVER_HOST = "";
