#pragma once
// HTTPConnect: a connection to one web host for HTTPS GET requests of text pages.

#include <string>

class HTTPConnect {
public:
    // Remembers the host (a name without scheme or path); no network traffic.
    explicit HTTPConnect(const char* host);
    virtual ~HTTPConnect();
    HTTPConnect(const HTTPConnect&) = delete;
    HTTPConnect& operator=(const HTTPConnect&) = delete;

    // The host, or an empty text when the object is not connected.
    std::string GetHost() const;

    struct TConnectionData;
    TConnectionData* m_pData;  // owned; null when not connected
};
