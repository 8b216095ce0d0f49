#pragma once
// The tablebase client: TChessboard::s_liChess, one connection for the whole run.

#include "chess/board/chessboard.h"
#include "chess/online/http_connect.h"

class CLiChessHTTP : public HTTPConnect {
public:
    using HTTPConnect::HTTPConnect;
};

class TChessboard::CLiChess : public CLiChessHTTP {
public:
    using CLiChessHTTP::CLiChessHTTP;

    // Reads the problem's cached tablebase answers into memory (verified); false when nothing
    // was read. Until the tablebase client exists there is no cache, and nothing is read.
    bool ReadLichessCache(unsigned long window, const TChessboard* board, bool verify);
};
