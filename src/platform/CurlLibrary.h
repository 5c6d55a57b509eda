#pragma once

#include <QString>
#include <curl/curl.h>

// libcurl, loaded the first time the program speaks HTTP. Linked in, it would bring its whole chain of
// TLS, LDAP and SSH libraries into every kmctl verb at start, the TFTP server's included, for a few
// megabytes of memory that only the web dialogue needs.
//
// Only the functions the web client calls are resolved; a library that lacks one, or that is older than
// the options the client relies on (the redirect check before each request, the protocol lists), is
// refused as a whole: a request must never go out with one of its safety options silently ignored.
struct CurlLibrary
{
    // The soname looked for, and the oldest version with every option the client sets.
    static constexpr const char* kFileName = "libcurl.so.4";
    static constexpr unsigned kMinVersion = 0x075500; // 7.85.0

    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_version_info) version_info = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_multi_strerror) multi_strerror = nullptr;
    decltype(&curl_share_init) share_init = nullptr;
    decltype(&curl_share_setopt) share_setopt = nullptr;
    decltype(&curl_share_cleanup) share_cleanup = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;

    // Loads `file` and resolves every function; false with the reason in `why` (the library stays loaded
    // either way: it is never unloaded).
    static bool Open(const char* file, CurlLibrary& out, QString& why);
    // The process's libcurl, loaded and initialised once; throws SocketError (ELIBACC) with a message
    // for the user when it cannot be had.
    static const CurlLibrary& Get();
};
