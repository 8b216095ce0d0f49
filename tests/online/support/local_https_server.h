#pragma once
// A real HTTPS server on 127.0.0.1 for the online-service tests (fixtures/tablebase_server.py,
// run with Python): it serves canned tablebase answers and a start-up message file, and counts
// the tablebase requests it gets. Started once per test program, on first use; its
// self-signed certificate is what the tests trust.

#include <string>

class TChessboard;

// The key under which the client asks for the node's position: its FEN code with full-move
// number 64, blanks written as '_'.
std::string TablebaseKey(const TChessboard& board);

class TLocalHttpsServer {
public:
    // The running server (started on first call; a failed start fails the calling test).
    static TLocalHttpsServer& Get();

    // "127.0.0.1:port".
    const std::string& Host() const { return m_sHost; }
    // The PEM file of the server's certificate.
    std::string CertificateFile() const { return m_sDir + "/cert.pem"; }
    // The body served for "standard?fen=" + key; an empty body removes the answer (404).
    void SetAnswer(const std::string& key, const std::string& body) const;
    // The body served for "cfg/config.cfg".
    void SetConfig(const std::string& body) const;
    // The number of tablebase requests served so far.
    int RequestCount() const;
    // While on, each tablebase request is held unanswered (at most 10 s each).
    void HoldRequests(bool hold) const;
    // Whether a request is being held now (asked without a request of its own, which would
    // wait behind the held one).
    bool IsHoldingARequest() const;

    ~TLocalHttpsServer();

private:
    TLocalHttpsServer() = default;
    bool Start();

    std::string m_sDir, m_sHost;
    int m_nPid = -1;
};
