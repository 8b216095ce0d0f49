#pragma once
// Hosts of the online services.

// The endgame tablebase service (its HTTP API answers "standard?fen=" requests).
inline constexpr const char* TABLEBASE_HOST = "tablebase.lichess.ovh";
