#pragma once
// Hosts of the online services ("name" or "name:port", no scheme or path).

// The endgame tablebase service (its HTTP API answers "standard?fen=" requests).
inline constexpr const char* TABLEBASE_HOST = "tablebase.lichess.ovh";

// The maker's web server of the start-up message file; empty: no message is fetched.
inline constexpr const char* MESSAGE_SERVER_HOST = "";
