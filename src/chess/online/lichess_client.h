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
};
