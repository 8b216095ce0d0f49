#pragma once
// HTTPConnect: a connection to one web host for HTTPS GET requests of text pages.
//
// Requests are made through libcurl on the calling thread, with the server's certificate and
// host name verified and only HTTPS allowed (redirects included). libcurl needs no window
// thread, so no request is handed to the window's thread and its answer handed back: that
// thread never waits for the network. One request is in flight in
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

    // Initialises the network library (once; later calls do nothing). Its clean-up runs at the
    // process's end, registered when it is first initialised: a clean-up of our own registered
    // after this call runs before the library's.
    static void InitLibrary();
    // Makes the request in flight fail within about a second and every later request fail at
    // once, for the process's end.
    static void AbortRequests();

    struct TConnectionData;
    TConnectionData* m_pData;  // owned; null when not connected
};
