#include "platform/CurlLibrary.h"

#include "core/diag/Diag.h"
#include "core/diag/PrintableText.h"
#include "core/web/SocketError.h"

#include <cerrno>
#include <cstdio>
#include <dlfcn.h>

namespace {

// F is deduced from the table's field, so the pointer gets the type that curl's own header
// declares.
template <typename F>
bool Resolve(void* handle, const char* name, F& out, QString& why)
{
    // Clears any older error, so that the text read after a failed lookup belongs to this one.
    dlerror();
    out = reinterpret_cast<F>(dlsym(handle, name));
    if (out)
        return true;
    const char* reason = dlerror();
    why = reason ? QString::fromLocal8Bit(reason) : QStringLiteral("no function %1").arg(QLatin1String(name));
    return false;
}

} // namespace

bool CurlLibrary::Open(const char* file, CurlLibrary& out, QString& why)
{
    // Emptied first, so a failed dlopen leaves no pointers from an earlier use of `out`.
    out = CurlLibrary();
    // RTLD_NOW makes unresolved symbols of the library fail here instead of at some later call;
    // RTLD_LOCAL keeps its names out of the lookups of libraries loaded afterwards.
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        why = reason ? QString::fromLocal8Bit(reason) : QStringLiteral("%1 cannot be loaded").arg(QLatin1String(file));
        return false;
    }
    // The chain stops at the first missing function, so `why` names that one. Those before it are
    // already filled in by then, hence the reset below.
    const bool all = Resolve(handle, "curl_global_init", out.global_init, why) &&
                     Resolve(handle, "curl_version_info", out.version_info, why) &&
                     Resolve(handle, "curl_easy_init", out.easy_init, why) &&
                     Resolve(handle, "curl_easy_cleanup", out.easy_cleanup, why) &&
                     Resolve(handle, "curl_easy_setopt", out.easy_setopt, why) &&
                     Resolve(handle, "curl_easy_getinfo", out.easy_getinfo, why) &&
                     Resolve(handle, "curl_easy_strerror", out.easy_strerror, why) &&
                     Resolve(handle, "curl_multi_init", out.multi_init, why) &&
                     Resolve(handle, "curl_multi_cleanup", out.multi_cleanup, why) &&
                     Resolve(handle, "curl_multi_add_handle", out.multi_add_handle, why) &&
                     Resolve(handle, "curl_multi_remove_handle", out.multi_remove_handle, why) &&
                     Resolve(handle, "curl_multi_perform", out.multi_perform, why) &&
                     Resolve(handle, "curl_multi_poll", out.multi_poll, why) &&
                     Resolve(handle, "curl_multi_info_read", out.multi_info_read, why) &&
                     Resolve(handle, "curl_multi_strerror", out.multi_strerror, why) &&
                     Resolve(handle, "curl_share_init", out.share_init, why) &&
                     Resolve(handle, "curl_share_setopt", out.share_setopt, why) &&
                     Resolve(handle, "curl_share_cleanup", out.share_cleanup, why) &&
                     Resolve(handle, "curl_slist_append", out.slist_append, why) &&
                     Resolve(handle, "curl_slist_free_all", out.slist_free_all, why);
    if (!all) {
        out = CurlLibrary();
        return false;
    }
    const curl_version_info_data* info = out.version_info(CURLVERSION_NOW);
    // The number holds one byte each for major, minor and patch, so a plain comparison orders
    // versions. For 0x075500 the shifts below give 7, then 0x55 = 85, then 0, which the message
    // shows as 7.85.0.
    if (!info || info->version_num < kMinVersion) {
        why = QStringLiteral("%1 is version %2, older than %3.%4.%5")
                  .arg(QLatin1String(file),
                       info && info->version ? PrintableText::Escape(QString::fromLatin1(info->version), 40)
                                             : QStringLiteral("?"))
                  .arg(kMinVersion >> 16)
                  .arg((kMinVersion >> 8) & 0xff)
                  .arg(kMinVersion & 0xff);
        out = CurlLibrary();
        return false;
    }
    return true;
}

const CurlLibrary& CurlLibrary::Get()
{
    // A failure is kept as well: after one failed load, later calls do not try the library again.
    struct Loaded
    {
        CurlLibrary api;
        QString why;
        bool ok = false;
    };
    // Once per process (thread-safe), global initialisation included: curl wants it before any handle.
    static const Loaded loaded = [] {
        Loaded l;
        l.ok = Open(kFileName, l.api, l.why);
        // The pointer may be called only after Open succeeded. If initialisation fails the table
        // stays filled, and `ok` alone keeps it from callers.
        if (l.ok && l.api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            l.ok = false;
            l.why = QStringLiteral("curl_global_init failed");
        }
        return l;
    }();
    // The table is static, so the reference stays valid after this call returns.
    if (loaded.ok)
        return loaded.api;
    const QString message = QStringLiteral("Не удалось загрузить библиотеку libcurl (пакет libcurl4), без неё "
                                           "нет связи с веб-интерфейсом устройства: %1")
                                .arg(PrintableText::Escape(loaded.why, 300));
    // Callers show only their own connection text, so the reason is said once here, in the log and on
    // standard error, where the user and a script both see it.
    static const bool said = [&message] {
        // Runs for the first failing call only, while the exception below is thrown for each one.
        WriteLog(message);
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return true;
    }();
    (void)said;
    // A socket error to every caller: like a connection that cannot be made, it ends the exchange with
    // the terminal, wherever the request was made.
    throw SocketError(ELIBACC, message);
}
