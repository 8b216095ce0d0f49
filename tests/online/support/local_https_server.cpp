/*
 * Runs the HTTPS server as a child process and steers it through files in a fresh temporary
 * folder. The first Get starts it, and Start waits for the port file before it sets the host and
 * the trusted certificate. After that the setters only write or remove files there, while the
 * request count is fetched over HTTPS.
 */
#include "online/support/local_https_server.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "chess/board/core/chessboard.h"
#include "chess/online/http_connect.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

TLocalHttpsServer& TLocalHttpsServer::Get()
{
    static TLocalHttpsServer server;
    // Start runs once; its result is kept, so after a failed start every later call reports the
    // failure too.
    static const bool started = server.Start();
    EXPECT_TRUE(started) << "the local HTTPS server did not start";
    return server;
}

bool TLocalHttpsServer::Start()
{
    std::string pattern = (fs::temp_directory_path() / "tarnwick-https-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return false;
    m_sDir = pattern;
    fs::create_directory(m_sDir + "/answers");
    const std::string script = TARNWICK_TABLEBASE_SERVER;
    const char* argv[] = {TARNWICK_PYTHON, script.c_str(), m_sDir.c_str(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, TARNWICK_PYTHON, nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return false;
    m_nPid = pid;
    const std::string portFile = m_sDir + "/port";
    // At most 300 waits of 50 ms, about 15 seconds; without a port file the read below fails.
    for (int i = 0; i < 300 && !fs::exists(portFile); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(portFile);
    int port = 0;
    if (!(in >> port) || port <= 0) return false;
    m_sHost = "127.0.0.1:" + std::to_string(port);
    HTTPConnect::SetTrustedCertificatesFile(CertificateFile());
    return true;
}

TLocalHttpsServer::~TLocalHttpsServer()
{
    // The pid stays -1 when nothing was spawned, and kill with -1 would signal every process it
    // may reach.
    if (m_nPid > 0) {
        kill(m_nPid, SIGTERM);
        // Waits for the child to end, so that it no longer uses the folder removed below.
        waitpid(m_nPid, nullptr, 0);
    }
    std::error_code ec;
    if (!m_sDir.empty()) fs::remove_all(m_sDir, ec);
}

void TLocalHttpsServer::SetAnswer(const std::string& key, const std::string& body) const
{
    std::string name = key;
    // A slash would split the file name into folders: "7k/8" becomes "7k!8".
    for (char& c : name)
        if (c == '/') c = '!';
    const std::string path = m_sDir + "/answers/" + name;
    if (body.empty()) {
        // The error code keeps an already absent answer from throwing.
        std::error_code ec;
        fs::remove(path, ec);
    } else {
        WriteText(path, body);
    }
}

void TLocalHttpsServer::SetConfig(const std::string& body) const
{
    WriteText(m_sDir + "/config.cfg", body);
}

void TLocalHttpsServer::HoldRequests(bool hold) const
{
    if (hold) {
        WriteText(m_sDir + "/hold", "");
    } else {
        std::error_code ec;
        fs::remove(m_sDir + "/hold", ec);
    }
}

bool TLocalHttpsServer::IsHoldingARequest() const
{
    return fs::exists(m_sDir + "/held");
}

int TLocalHttpsServer::RequestCount() const
{
    HTTPConnect connection(m_sHost.c_str());
    const std::string text = connection.GetHTMLPage("__count");
    // -1 means that no count came back, unlike a count of 0.
    return text.empty() ? -1 : std::stoi(text);
}

std::string TablebaseKey(const TChessboard& board)
{
    char fen[100];
    board.GetFENCode(fen, false, 64);
    std::string key = fen;
    for (char& c : key)
        if (c == ' ') c = '_';
    return key;
}
