#include "chess/online/http_connect.h"

struct HTTPConnect::TConnectionData {
    std::string m_sHost;
};

HTTPConnect::HTTPConnect(const char* host) : m_pData(new TConnectionData{host ? host : ""}) {}

HTTPConnect::~HTTPConnect()
{
    delete m_pData;
}

std::string HTTPConnect::GetHost() const
{
    return m_pData ? m_pData->m_sHost : std::string();
}
