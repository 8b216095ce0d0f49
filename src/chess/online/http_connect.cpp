/*
 * Fetches text pages with one blocking libcurl transfer per call. GetHTMLPage builds the URL from
 * the object's host, takes the process-wide mutex and sets up a fresh handle, whose callbacks
 * collect the body and poll the abort flag. The mutex also guards the certificate file name, so a
 * change waits for the running transfer and applies from the next. The abort flag is atomic and
 * set without the mutex, so it reaches a transfer that holds it; nothing here resets it.
 */
#include "chess/online/http_connect.h"

#include <curl/curl.h>

#include <atomic>
#include <mutex>

struct HTTPConnect::TConnectionData {
    std::string m_sHost;
};

namespace {

// Serialises every request of the process (one in flight at a time).
std::mutex g_csHTTPRequestBeingHandled;
// Guarded by g_csHTTPRequestBeingHandled.
std::string s_sTrustedCertificatesFile;
// Set at the process's end: transfers stop and no new one starts.
std::atomic<bool> s_bRequestsAborted{false};

constexpr size_t MAX_BODY_BYTES = 8u << 20;
constexpr long CONNECT_TIMEOUT_S = 10;
constexpr long TRANSFER_TIMEOUT_S = 30;

// libcurl's write callback, called once per chunk received. A refused chunk makes
// curl_easy_perform fail, so GetHTMLPage returns an empty text, never a truncated page.
size_t AppendBody(char* data, size_t size, size_t count, void* user)
{
    std::string& body = *static_cast<std::string*>(user);
    const size_t n = size * count;
    // Returning less than was given aborts the transfer.
    if (body.size() + n > MAX_BODY_BYTES) return 0;
    body.append(data, n);
    return n;
}

// Called by libcurl while a transfer runs (at least once a second): non-zero aborts it.
int AbortWhenAsked(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return s_bRequestsAborted.load() ? 1 : 0;
}

}  // namespace

void HTTPConnect::InitLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void HTTPConnect::AbortRequests()
{
    s_bRequestsAborted.store(true);
}

// A null host is stored as an empty text, so m_pData is set either way.
HTTPConnect::HTTPConnect(const char* host) : m_pData(new TConnectionData{host ? host : ""}) {}

HTTPConnect::~HTTPConnect()
{
    delete m_pData;
}

bool HTTPConnect::Connect(const char* host)
{
    if (!m_pData) return false;
    m_pData->m_sHost = host ? host : "";
    return true;
}

std::string HTTPConnect::GetHost() const
{
    return m_pData ? m_pData->m_sHost : std::string();
}

void HTTPConnect::SetTrustedCertificatesFile(const std::string& file)
{
    std::lock_guard<std::mutex> lock(g_csHTTPRequestBeingHandled);
    s_sTrustedCertificatesFile = file;
}

std::string HTTPConnect::GetHTMLPage(const char* path)
{
    if (!m_pData || !path) return {};
    const std::string relative(path);
    const std::string url =
        relative.compare(0, 8, "https://") == 0 ? relative : "https://" + m_pData->m_sHost + "/" + relative;

    InitLibrary();
    std::lock_guard<std::mutex> lock(g_csHTTPRequestBeingHandled);
    // Tested under the lock, because the abort may have come while this call waited for its turn.
    if (s_bRequestsAborted.load()) return {};
    CURL* curl = curl_easy_init();
    if (!curl) return {};
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!s_sTrustedCertificatesFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, s_sTrustedCertificatesFile.c_str());
    // Keeps libcurl from using signals for its timeouts, which is unsafe with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, CONNECT_TIMEOUT_S);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, TRANSFER_TIMEOUT_S);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, AbortWhenAsked);
    // Without this libcurl never calls AbortWhenAsked.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    // After redirects the status is that of the last response; it stays 0 when none came.
    if (code != CURLE_OK || status < 200 || status > 299) return {};
    return body;
}
