#include "platform/CurlWebClient.h"
#include "platform/EventServing.h"

#include "platform/CurlLibrary.h"
#include "core/ProgramError.h"
#include "platform/RealClock.h"
#include "core/diag/PrintableText.h"
#include "core/session/Session.h"
#include "core/web/BudgetExceeded.h"
#include "core/web/HttpProtocolError.h"
#include "core/web/MultipartBody.h"
#include "core/web/ResponseDecoder.h"
#include "core/web/SocketError.h"

#include <QCoreApplication>
#include <QUrl>

#include <cerrno>
#include <climits>
#include <memory>

namespace {

// The library's functions; loaded at the first request, so a program that never makes one never loads it.
const CurlLibrary& Curl()
{
    return CurlLibrary::Get();
}

struct Transfer
{
    QByteArray body;
    QByteArray contentType;
    qint64 cap = 0;
    qint64 lineCap = 0;
    qint64 lines = 0;
    bool tooLarge = false;
    bool tooManyLines = false;
    // Redirects: the status and Location of the response head, the address and port the first request
    // of the chain connected to, and the target refused because curl connected elsewhere.
    CURL* easy = nullptr;
    long status = 0;
    QByteArray location;
    CurlWebClient::Origin* origin = nullptr;
    QByteArray refusedTarget;
};

// A redirect is decided before it is followed (Perform); as a second line, before each followed request
// goes out its connection is known and must be the one the first request of the chain had, so nothing of
// a query (it carries the user's secrets) reaches a stranger whatever a URL's spelling.
int OnPrereq(void* user, char* remoteIp, char*, int remotePort, int)
{
    auto* t = static_cast<Transfer*>(user);
    const QByteArray ip(remoteIp ? remoteIp : "");
    if (t->origin->port < 0) {
        t->origin->ip = ip;
        t->origin->port = remotePort;
        return CURL_PREREQFUNC_OK;
    }
    if (ip == t->origin->ip && remotePort == t->origin->port)
        return CURL_PREREQFUNC_OK;
    char* url = nullptr;
    Curl().easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &url);
    t->refusedTarget = url ? QByteArray(url) : t->location;
    return CURL_PREREQFUNC_ABORT;
}

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (t->body.size() + qint64(bytes) > t->cap) {
        t->tooLarge = true;
        return 0; // aborts the transfer
    }
    // Counted as the page splits: CR LF, LF and a lone CR each end a line.
    const char previous = t->body.isEmpty() ? '\0' : t->body.back();
    for (size_t i = 0; i < bytes; ++i) {
        const char c = data[i];
        const char before = i == 0 ? previous : data[i - 1];
        if (c == '\r' || (c == '\n' && before != '\r'))
            ++t->lines;
    }
    if (t->lines > t->lineCap) {
        t->tooManyLines = true;
        return 0;
    }
    t->body.append(data, qsizetype(bytes));
    return bytes;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    const QByteArray line = QByteArray(data, qsizetype(bytes)).trimmed();
    // A redirect brings a new set of headers: the last response's content type counts.
    if (line.startsWith("HTTP/")) {
        t->contentType.clear();
        t->location.clear();
        t->status = line.split(' ').value(1).toLong();
    } else if (line.toLower().startsWith("content-type:")) {
        t->contentType = line.mid(13).trimmed();
    } else if (line.toLower().startsWith("location:")) {
        t->location = line.mid(9).trimmed().left(2048);
    }
    return bytes;
}

struct EasyDeleter
{
    void operator()(CURL* h) const { Curl().easy_cleanup(h); }
};
struct MultiDeleter
{
    void operator()(CURLM* h) const { Curl().multi_cleanup(h); }
};
struct SlistDeleter
{
    void operator()(curl_slist* l) const { Curl().slist_free_all(l); }
};

// The socket error number of a failed transfer; a time-out or a broken transfer without one gets the
// number that describes it.
int SocketErrorNumber(CURL* easy, CURLcode code)
{
    long osErrno = 0;
    Curl().easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
    if (osErrno != 0)
        return int(osErrno);
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return ETIMEDOUT;
    case CURLE_COULDNT_RESOLVE_HOST:
        return EHOSTUNREACH;
    case CURLE_COULDNT_CONNECT:
        return ECONNREFUSED;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return ECONNRESET;
    default:
        return EIO;
    }
}

} // namespace

CurlWebClient::CurlWebClient(const Session& session)
    : session_(session)
{
    idle = [] { EventServing::Serve(10); };
}

CurlWebClient::~CurlWebClient()
{
    if (share_)
        Curl().share_cleanup(share_);
}

void CurlWebClient::SetBudget(int budgetMs)
{
    budgetMs_ = budgetMs;
    deadlineMs_ = budgetMs > 0 ? ProgramClock().NowMs() + budgetMs : -1;
    budgetRealClock_.start();
    budgetRealFloorMs_ = qMin(budgetMs, MinRealTimeoutMs);
}

bool CurlWebClient::BudgetSpent(int slackMs) const
{
    return deadlineMs_ - ProgramClock().NowMs() <= slackMs && BudgetFloorLeftMs() <= slackMs;
}

qint64 CurlWebClient::BudgetFloorLeftMs() const
{
    return budgetRealFloorMs_ - budgetRealClock_.elapsed();
}

namespace {
// Real milliseconds for a program-time wait: scaled, but not below the floor unless the wait is.
long RealTimeout(qint64 programMs)
{
    const qint64 scaled = ProgramClock().RealMs(int(qMin<qint64>(programMs, INT_MAX)));
    return long(qMax(scaled, qMin<qint64>(programMs, CurlWebClient::MinRealTimeoutMs)));
}
} // namespace

void CurlWebClient::Disconnect()
{
    // The close sequence can run inside a request's wait: the share goes once that request is done.
    if (active_ > 0) {
        releasePending_ = true;
        return;
    }
    ReleaseShare();
}

void CurlWebClient::ReleaseShare()
{
    // The shared connection cache goes with the share; a later request starts a fresh one.
    releasePending_ = false;
    if (share_) {
        Curl().share_cleanup(share_);
        share_ = nullptr;
    }
}

QByteArray CurlWebClient::WireUrl(const QString& url)
{
    QByteArray out;
    out.reserve(url.size());
    for (QChar ch : url)
        out.append(ch.unicode() < 0x80 ? char(ch.unicode()) : '?');
    return out;
}

QString CurlWebClient::FetchPage(const QString& url)
{
    return Perform(url, nullptr, QByteArray());
}

QString CurlWebClient::PostMultipartForm(const QString& url, const FormFields& fields)
{
    const QByteArray boundary = MultipartBody::NewBoundary();
    const QByteArray body = MultipartBody::Build(fields, boundary);
    return Perform(url, &body, MultipartBody::ContentType(boundary));
}

namespace {

bool IsRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A URL without the account part of its authority ("user:password@"): curl writes the request's own
// account into the target it reports, which must reach neither a log nor an error text.
QByteArray WithoutUserInfo(const QByteArray& url)
{
    const qsizetype scheme = url.indexOf("://");
    if (scheme < 0)
        return url;
    const qsizetype start = scheme + 3;
    qsizetype end = url.size();
    for (const char c : {'/', '?', '#'}) {
        const qsizetype at = url.indexOf(c, start);
        if (at >= 0 && at < end)
            end = at;
    }
    const qsizetype at = url.lastIndexOf('@', end - 1);
    return at >= start ? url.left(start) + url.mid(at + 1) : url;
}

// A redirect is followed only to the terminal it came from: http, the same host as written in the first
// request (an address, compared as parsed) and the same port, and no account named by the terminal's
// Location itself.
bool SameTerminal(const QUrl& origin, const QByteArray& target, const QByteArray& location)
{
    const QUrl url(QString::fromLatin1(target), QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("http") && !origin.host().isEmpty() &&
           url.host() == origin.host() && url.port(80) == origin.port(80) &&
           QUrl(QString::fromLatin1(location)).userInfo().isEmpty() && !location.contains('@');
}

} // namespace

QString CurlWebClient::Perform(const QString& url, const QByteArray* postBody, const QByteArray& postContentType)
{
    QByteArray target = WireUrl(url);
    const QUrl origin(QString::fromLatin1(target));
    Origin connection;
    for (int hops = 0;; ++hops) {
        Hop hop;
        const QString page = PerformOne(target, postBody, postContentType, connection, hop);
        if (hop.redirect.isEmpty())
            return page;
        const auto refused = [&](const QString& why) {
            return HttpProtocolError(int(hop.status),
                                     QStringLiteral("redirect to %1 refused: %2")
                                         .arg(PrintableText::Escape(QString::fromLatin1(hop.redirect), 300), why));
        };
        // Decided on the target as written, before anything connects to it.
        if (!SameTerminal(origin, hop.redirect, hop.location))
            throw refused(QStringLiteral("only the terminal's own address and port over http are followed"));
        if (hops >= MaxRedirects)
            throw refused(QStringLiteral("more than %1 redirects").arg(MaxRedirects));
        target = hop.redirect;
        // As browsers do: a form answered by 301, 302 or 303 is followed by a plain GET.
        if (hop.status != 307 && hop.status != 308)
            postBody = nullptr;
    }
}

QString CurlWebClient::PerformOne(const QByteArray& wireUrl, const QByteArray* postBody,
                                  const QByteArray& postContentType, Origin& origin, Hop& hop)
{
    // Nothing new goes out once the program is being ended.
    if (abandon && abandon())
        throw OperationCancelled();
    Curl(); // a missing library is said before anything else
    if (!share_) {
        share_ = Curl().share_init();
        Curl().share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        Curl().share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        Curl().share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    }
    std::unique_ptr<CURL, EasyDeleter> easy(Curl().easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(Curl().multi_init());
    if (!easy || !multi)
        throw SocketError(ENOMEM, QStringLiteral("curl could not start a request"));

    // The request's time-outs, cut to what is left of the budget, but not to less than its real floor.
    long realTotal = RealTimeout(totalTimeoutMs);
    bool cutByBudget = false;
    if (deadlineMs_ >= 0) {
        if (BudgetSpent(0))
            throw BudgetExceeded(budgetMs_);
        const qint64 left = deadlineMs_ - ProgramClock().NowMs();
        if (left < totalTimeoutMs) {
            realTotal = long(qMax<qint64>(left > 0 ? RealTimeout(left) : 0, BudgetFloorLeftMs()));
            cutByBudget = true;
        }
    }
    const long realConnect = qMin(realTotal, RealTimeout(connectTimeoutMs));

    Transfer transfer;
    transfer.easy = easy.get();
    transfer.cap = maxResponseBytes;
    transfer.lineCap = maxResponseLines;
    transfer.origin = &origin;
    const QByteArray user = session_.webUser.toUtf8();
    const QByteArray password = session_.webPassword.toUtf8();

    curl_slist* rawHeaders = nullptr;
    rawHeaders = Curl().slist_append(rawHeaders, "Accept: text/html, */*");
    rawHeaders = Curl().slist_append(rawHeaders, "Expect:");
    if (MultipartMode()) {
        const QByteArray type = "Content-Type: " + (postBody ? postContentType : QByteArray("multipart/form-data"));
        rawHeaders = Curl().slist_append(rawHeaders, type.constData());
        rawHeaders = Curl().slist_append(rawHeaders, "Content-Disposition: form-data");
    } else if (postBody) {
        const QByteArray type = "Content-Type: " + postContentType;
        rawHeaders = Curl().slist_append(rawHeaders, type.constData());
    }
    std::unique_ptr<curl_slist, SlistDeleter> headers(rawHeaders);

    CURL* h = easy.get();
    Curl().easy_setopt(h, CURLOPT_SHARE, share_);
    Curl().easy_setopt(h, CURLOPT_URL, wireUrl.constData());
    Curl().easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
    Curl().easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
    Curl().easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http");
    Curl().easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    Curl().easy_setopt(h, CURLOPT_COOKIEFILE, ""); // cookie engine on, nothing read from disk
    Curl().easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L); // Perform decides and follows each redirect itself
    Curl().easy_setopt(h, CURLOPT_UNRESTRICTED_AUTH, 0L); // no credentials to another host
    Curl().easy_setopt(h, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
    Curl().easy_setopt(h, CURLOPT_USERNAME, user.constData());
    Curl().easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    Curl().easy_setopt(h, CURLOPT_USERAGENT, UserAgent);
    Curl().easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    Curl().easy_setopt(h, CURLOPT_PROXY, "");
    Curl().easy_setopt(h, CURLOPT_NOPROXY, "*");
    Curl().easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, realConnect);
    Curl().easy_setopt(h, CURLOPT_TIMEOUT_MS, realTotal);
    Curl().easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    Curl().easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
    Curl().easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    Curl().easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
    Curl().easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    Curl().easy_setopt(h, CURLOPT_PREREQFUNCTION, &OnPrereq);
    Curl().easy_setopt(h, CURLOPT_PREREQDATA, &transfer);
    if (postBody) {
        Curl().easy_setopt(h, CURLOPT_POST, 1L);
        Curl().easy_setopt(h, CURLOPT_POSTFIELDS, postBody->constData());
        Curl().easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(postBody->size()));
    }

    struct Active
    {
        CurlWebClient& client;
        CURL* easy;
        CURLM* multi;
        explicit Active(CurlWebClient& c, CURL* e, CURLM* m)
            : client(c)
            , easy(e)
            , multi(m)
        {
            ++client.active_;
            Curl().multi_add_handle(multi, easy);
        }
        ~Active()
        {
            Curl().multi_remove_handle(multi, easy);
            Curl().easy_setopt(easy, CURLOPT_SHARE, static_cast<CURLSH*>(nullptr));
            if (--client.active_ == 0 && client.releasePending_)
                client.ReleaseShare();
        }
    } active(*this, h, multi.get());
    const auto Checked = [this](CURLMcode code) { return waitStatus ? CURLMcode(waitStatus(int(code))) : code; };
    int running = 1;
    CURLMcode multiCode = CURLM_OK;
    while (running) {
        multiCode = Checked(Curl().multi_perform(multi.get(), &running));
        if (multiCode != CURLM_OK || !running)
            break;
        multiCode = Checked(Curl().multi_poll(multi.get(), nullptr, 0, 20, nullptr));
        if (multiCode != CURLM_OK)
            break;
        if (idle)
            idle();
        if (abandon && abandon())
            throw OperationCancelled();
    }
    // Only a finished transfer has a result: a broken wait (perform or poll failing) must not pass for an
    // empty page.
    bool done = false;
    CURLcode result = CURLE_OK;
    int queued = 0;
    while (CURLMsg* msg = Curl().multi_info_read(multi.get(), &queued))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == h) {
            done = true;
            result = msg->data.result;
        }
    if (!done)
        throw SocketError(EIO, QStringLiteral("the request was abandoned: %1").arg(QString::fromUtf8(
                                   multiCode != CURLM_OK ? Curl().multi_strerror(multiCode) : "no result")));

    // A followed request that connected elsewhere than the first (the second line of Perform's decision).
    const auto refusedRedirect = [&](const QByteArray& target) {
        return HttpProtocolError(int(transfer.status),
                                 QStringLiteral("redirect to %1 refused: only the terminal's own address and port "
                                                "over http are followed")
                                     .arg(PrintableText::Escape(QString::fromLatin1(target), 300)));
    };
    if (!transfer.refusedTarget.isEmpty())
        throw refusedRedirect(transfer.refusedTarget);
    if (transfer.tooLarge)
        throw SocketError(EMSGSIZE, QStringLiteral("the response is larger than %1 bytes").arg(maxResponseBytes));
    if (transfer.tooManyLines)
        throw SocketError(EMSGSIZE, QStringLiteral("the response has more than %1 lines").arg(maxResponseLines));
    // Curl's timer may end a few milliseconds before ours: a request cut by the budget that timed out
    // that near its end was ended by the budget.
    if (cutByBudget && result == CURLE_OPERATION_TIMEDOUT && BudgetSpent(10))
        throw BudgetExceeded(budgetMs_);
    if (result != CURLE_OK)
        throw SocketError(SocketErrorNumber(h, result), QString::fromUtf8(Curl().easy_strerror(result)));
    long status = 0;
    Curl().easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (IsRedirect(status) && !transfer.location.isEmpty()) {
        // The target as curl would follow it (a relative one made absolute); one it cannot make is refused
        // under its own text.
        char* next = nullptr;
        Curl().easy_getinfo(h, CURLINFO_REDIRECT_URL, &next);
        hop.status = status;
        hop.redirect = WithoutUserInfo(next && *next ? QByteArray(next) : transfer.location);
        hop.location = transfer.location;
        return QString();
    }
    if (status >= 400)
        throw HttpProtocolError(int(status), QStringLiteral("HTTP %1").arg(status));
    return ResponseDecoder::Decode(transfer.body, transfer.contentType);
}
