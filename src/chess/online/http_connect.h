#pragma once
// HTTPConnect: a connection to one web host for HTTPS GET requests of text pages.
//
// Requests are made through libcurl on the calling thread, with the server's certificate and
// host name verified and only HTTPS allowed (redirects included). One request is in flight in
// the whole process at a time: a second caller waits until the first has its answer.

#include <string>

class HTTPConnect {
public:
    // Remembers the host (a name without scheme or path, "name" or "name:port"); no network
    // traffic.
    explicit HTTPConnect(const char* host);
    virtual ~HTTPConnect();
    HTTPConnect(const HTTPConnect&) = delete;
    HTTPConnect& operator=(const HTTPConnect&) = delete;

    // Replaces the host; true when the object is connected. No network traffic.
    bool Connect(const char* host);
    bool IsConnected() const { return m_pData != nullptr; }
    // The host, or an empty text when the object is not connected.
    std::string GetHost() const;

    // Fetches a page and returns its body; an empty text when fetching fails (no connection,
    // a network or TLS failure, an HTTP status other than 2xx, a body over 8 MiB). A path that
    // begins with "https://" is requested unchanged, any other as "https://" + host + "/" +
    // path; nothing is escaped.
    std::string GetHTMLPage(const char* path);

    // The certificate authorities trusted by every request: a PEM file, or the system's store
    // when empty (the default).
    static void SetTrustedCertificatesFile(const std::string& file);

    // Sets up the network library and its TLS library once in the process (every request does
    // it on first use). Their clean-ups run at the process's end in the reverse order of the
    // set-ups, so whatever must end before them sets them up first.
    static void InitLibrary();

    struct TConnectionData;
    TConnectionData* m_pData;  // owned; null when not connected
};
