#include "IdentifyRig.h"
#include "ProcessRun.h"
#include "platform/RealClock.h"

#include "core/web/BudgetExceeded.h"
#include "core/web/HttpProtocolError.h"
#include "core/web/MultipartBody.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <cerrno>
#include <curl/curl.h>

namespace {

// A client pointed at a simulated terminal, with the session's web account.
struct ClientRig
{
    explicit ClientRig(const QString& type = QStringLiteral("KMB-RG"), const QJsonObject& scenario = {})
        : sim(SimRunner::Start(IdentifyRig::Options(type, QString(), scenario)))
        , session(IdentifyRig::SettingsFor(sim->Port()))
    {
        session.DevType = type;
        session.DevAddr = sim->Address();
        session.ApplyWebAccount(type);
        web.totalTimeoutMs = 5000;
    }
    QString Url(const QString& target) const
    {
        return QStringLiteral("http://%1:%2%3").arg(sim->Address()).arg(sim->Port()).arg(target);
    }
    QJsonObject Last() const { return sim->Journal().last(); }
    QJsonObject Headers() const { return Last().value(QStringLiteral("headers")).toObject(); }
    QString Header(const char* name) const
    {
        const QJsonObject h = Headers();
        for (auto it = h.begin(); it != h.end(); ++it)
            if (it.key().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return it->isString() ? it->toString() : it->toObject().value(QStringLiteral("user")).toString();
        return QStringLiteral("<absent>");
    }

    std::unique_ptr<SimRunner> sim;
    Session session;
    CurlWebClient web{session};
};

TEST(CurlWebClient, RequestsLookLikeTheOldClientsAndCarryTheAccount)
{
    ClientRig rig;
    const QString page = rig.web.FetchPage(rig.Url(QStringLiteral("/devinfo.cmd")));
    EXPECT_TRUE(page.contains(QStringLiteral("Software Version:</td><td>")));
    EXPECT_EQ(rig.Last().value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
    EXPECT_EQ(rig.Header("Accept"), QStringLiteral("text/html, */*"));
    EXPECT_EQ(rig.Header("User-Agent"), QStringLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    EXPECT_EQ(rig.Header("Authorization"), QStringLiteral("user"));
    EXPECT_EQ(rig.Header("Content-Disposition"), QStringLiteral("<absent>"));
}

TEST(CurlWebClient, TargetGoesOutExactlyAsBuilt)
{
    ClientRig rig;
    const QString target = QStringLiteral("/cgi-bin/../a.cmd?x=a%20b&y=%D0%90&z=/./&w=Я");
    try {
        rig.web.FetchPage(rig.Url(target));
    } catch (const HttpProtocolError&) {
        // The page does not exist; what reached the terminal is what counts.
    }
    EXPECT_EQ(rig.sim->JournalTargets().last(), QStringLiteral("/cgi-bin/../a.cmd?x=a%20b&y=%D0%90&z=/./&w=?"));
}

TEST(CurlWebClient, MultipartPostIsPlainDataWithContentLength)
{
    ClientRig rig;
    const FormFields fields{{QStringLiteral("sessionKey"), QStringLiteral("123456789")},
                            {QStringLiteral("name"), QStringLiteral("a=b Сеть")}};
    auto multipart = std::make_unique<MultipartScope>(rig.web);
    try {
        rig.web.PostMultipartForm(rig.Url(QStringLiteral("/nosuchform.cmd")), fields);
    } catch (const HttpProtocolError&) {
    }
    const QJsonObject entry = rig.Last();
    EXPECT_EQ(entry.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    const QString type = rig.Header("Content-Type");
    ASSERT_TRUE(type.startsWith(QStringLiteral("multipart/form-data; boundary="))) << type.toStdString();
    const QByteArray boundary = type.mid(type.indexOf(QLatin1Char('=')) + 1).toLatin1();
    const QByteArray expected = MultipartBody::Build(fields, boundary);
    EXPECT_EQ(entry.value(QStringLiteral("body")).toString().toLatin1(), expected);
    EXPECT_EQ(rig.Header("Content-Length"), QString::number(expected.size()));
    EXPECT_EQ(rig.Header("Transfer-Encoding"), QStringLiteral("<absent>"));
    EXPECT_EQ(rig.Header("Expect"), QStringLiteral("<absent>"));
    EXPECT_EQ(rig.Header("Content-Disposition"), QStringLiteral("form-data"));

    // In multipart mode a GET carries the same two headers.
    rig.web.FetchPage(rig.Url(QStringLiteral("/main.html")));
    EXPECT_EQ(rig.Header("Content-Type"), QStringLiteral("multipart/form-data"));
    EXPECT_EQ(rig.Header("Content-Disposition"), QStringLiteral("form-data"));
    multipart.reset();
    rig.web.FetchPage(rig.Url(QStringLiteral("/main.html")));
    EXPECT_EQ(rig.Header("Content-Type"), QStringLiteral("<absent>"));
}

TEST(CurlWebClient, FailuresCarryTheStatusOrTheSocketError)
{
    ClientRig rig(
        QStringLiteral("KMB-RG"),
        QJsonObject{{QStringLiteral("faults"), QJsonObject{{QStringLiteral("devinfo.cmd"), 401},
                                                           {QStringLiteral("info.html"), QStringLiteral("drop")},
                                                           {QStringLiteral("menu.html"), QStringLiteral("stall")},
                                                           {QStringLiteral("main.html"), QStringLiteral("oversized")}}},
                    {QStringLiteral("oversized_bytes"), 300000}});
    try {
        rig.web.FetchPage(rig.Url(QStringLiteral("/devinfo.cmd")));
        ADD_FAILURE() << "no failure";
    } catch (const HttpProtocolError& e) {
        EXPECT_EQ(e.Status(), 401);
    }
    EXPECT_THROW(rig.web.FetchPage(rig.Url(QStringLiteral("/info.html"))), SocketError);

    // A stalled terminal ends at the overall time-out while the idle hook keeps running.
    int idles = 0;
    rig.web.idle = [&idles] { ++idles; };
    rig.web.totalTimeoutMs = 400;
    try {
        rig.web.FetchPage(rig.Url(QStringLiteral("/menu.html")));
        ADD_FAILURE() << "no failure";
    } catch (const SocketError& e) {
        EXPECT_EQ(e.Code(), ETIMEDOUT);
    }
    EXPECT_GE(idles, 5);

    rig.web.totalTimeoutMs = 5000;
    rig.web.maxResponseBytes = 100000;
    try {
        rig.web.FetchPage(rig.Url(QStringLiteral("/main.html")));
        ADD_FAILURE() << "no failure";
    } catch (const SocketError& e) {
        EXPECT_EQ(e.Code(), EMSGSIZE);
    }
}

TEST(CurlWebClient, DisconnectDuringARequestWaitsForItThenStartsAfresh)
{
    ClientRig rig(
        QStringLiteral("KMB-RG"),
        QJsonObject{{QStringLiteral("faults"), QJsonObject{{QStringLiteral("menu.html"), QStringLiteral("stall")}}}});
    rig.web.totalTimeoutMs = 300;
    int disconnects = 0;
    // The close sequence runs from an event handled inside the request's wait.
    rig.web.idle = [&] {
        if (disconnects++ == 0)
            rig.web.Disconnect();
    };
    EXPECT_THROW(rig.web.FetchPage(rig.Url(QStringLiteral("/menu.html"))), SocketError);
    rig.web.idle = nullptr;
    rig.web.totalTimeoutMs = 5000;
    EXPECT_TRUE(rig.web.FetchPage(rig.Url(QStringLiteral("/main.html"))).contains(QStringLiteral("ppp_enabled")));
}

TEST(CurlWebClient, ABrokenWaitIsASocketErrorNotAnEmptyPage)
{
    // Steps of the wait in order: perform, poll, perform, poll ... Each row breaks one of them.
    const int brokenSteps[] = {0, 1, 2, 3};
    ClientRig rig(
        QStringLiteral("KMB-RG"),
        QJsonObject{{QStringLiteral("faults"), QJsonObject{{QStringLiteral("menu.html"), QStringLiteral("stall")}}}});
    for (const int broken : brokenSteps) {
        int step = 0;
        rig.web.waitStatus = [&](int status) { return step++ == broken ? int(CURLM_OUT_OF_MEMORY) : status; };
        try {
            const QString page = rig.web.FetchPage(rig.Url(QStringLiteral("/menu.html")));
            ADD_FAILURE() << "step " << broken << ": a page of " << page.size() << " characters came back";
        } catch (const SocketError& e) {
            EXPECT_EQ(e.Code(), EIO) << "step " << broken;
        }
        EXPECT_EQ(step, broken + 1) << "the wait went on after its step " << broken << " broke";
    }
    rig.web.waitStatus = nullptr;
    EXPECT_TRUE(rig.web.FetchPage(rig.Url(QStringLiteral("/main.html"))).contains(QStringLiteral("ppp_enabled")));
}

TEST(CurlWebClient, NothingListeningIsASocketErrorWithItsNumber)
{
    ClientRig rig;
    const QString url = rig.Url(QStringLiteral("/devinfo.cmd"));
    rig.sim->Stop();
    try {
        rig.web.FetchPage(url);
        ADD_FAILURE() << "no failure";
    } catch (const SocketError& e) {
        EXPECT_EQ(e.Code(), ECONNREFUSED);
    }
}

// A canned HTTP responder for what no terminal does: cookies and redirects. It answers by path:
//   /set          Set-Cookie: sid=abc
//   /echo         the Cookie and Authorization headers it got, as the body
//   /to-other     302 to /echo on the other responder (another host)
//   /to-same      302 to /echo on this one
//   /slow?MS      "slow" after MS milliseconds
//   /to?TARGET    302 to TARGET, taken verbatim
//   /loop         302 to itself
// Every request line's target is kept, so a test can tell that nothing reached a responder.
class Responder : public QThread
{
public:
    explicit Responder(const QString& address)
        : address_(address)
    {
    }
    ~Responder() override
    {
        quit();
        wait();
    }
    void StartListening()
    {
        start();
        QMutexLocker lock(&mutex_);
        while (port_ == 0) {
            lock.unlock();
            QThread::msleep(5);
            lock.relock();
        }
    }
    int Port()
    {
        QMutexLocker lock(&mutex_);
        return port_;
    }
    QString Base() { return QStringLiteral("http://%1:%2").arg(address_).arg(Port()); }
    QStringList Seen()
    {
        QMutexLocker lock(&mutex_);
        return seen_;
    }
    // Connections accepted so far, whether or not a request came over them.
    int Connections()
    {
        QMutexLocker lock(&mutex_);
        return connections_;
    }
    QString otherBase;

protected:
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress(address_), 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                {
                    QMutexLocker lock(&mutex_);
                    ++connections_;
                }
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { Serve(s); });
            }
        });
        {
            QMutexLocker lock(&mutex_);
            port_ = server.serverPort();
        }
        exec();
    }

private:
    void Serve(QTcpSocket* s)
    {
        QByteArray& buffer = buffers_[s];
        buffer += s->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> lines = buffer.left(buffer.indexOf("\r\n\r\n")).split('\n');
        buffers_.remove(s);
        const QByteArray path = lines.value(0).split(' ').value(1);
        {
            QMutexLocker lock(&mutex_);
            seen_ << QString::fromLatin1(path);
        }
        QByteArray cookie = "-", auth = "-";
        for (const QByteArray& l : lines) {
            const QByteArray t = l.trimmed();
            if (t.toLower().startsWith("cookie:"))
                cookie = t.mid(7).trimmed();
            if (t.toLower().startsWith("authorization:"))
                auth = t.mid(14).trimmed();
        }
        QByteArray head = "HTTP/1.1 200 OK\r\n", body;
        if (path == "/set") {
            head += "Set-Cookie: sid=abc; Path=/\r\n";
            body = "set";
        } else if (path.split('?').first() == "/echo") {
            body = "cookie=" + cookie + " auth=" + auth;
        } else if (path == "/to-other") {
            head = "HTTP/1.1 302 Found\r\nLocation: " + otherBase.toLatin1() + "/echo\r\n";
        } else if (path.startsWith("/to?")) {
            head = "HTTP/1.1 302 Found\r\nLocation: " + path.mid(4) + "\r\n";
        } else if (path == "/loop") {
            head = "HTTP/1.1 302 Found\r\nLocation: /loop\r\n";
        } else if (path == "/to-same") {
            head = "HTTP/1.1 302 Found\r\nLocation: /echo\r\n";
        } else if (path.startsWith("/slow?")) {
            QThread::msleep(path.mid(6).toUInt());
            body = "slow";
        } else if (path == "/breaks") {
            body = QByteArray(300000, '\n');
        } else if (path == "/crlf") {
            body = QByteArray("x") + QByteArray("\r\n").repeated(90000);
        }
        s->write(head + "Content-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
                 "\r\nConnection: close\r\n\r\n" + body);
        s->disconnectFromHost();
    }

    QString address_;
    QMutex mutex_;
    int port_ = 0;
    QStringList seen_;
    int connections_ = 0;
    QMap<QTcpSocket*, QByteArray> buffers_;
};

// A client with the web account "user"/"pear" for the responders. Their sockets need an application
// object, which no simulator has made when a test runs alone.
struct AccountClient
{
    AccountClient()
    {
        EnsureCoreApplication();
        session.webUser = QStringLiteral("user");
        session.webPassword = QStringLiteral("pear");
        web.totalTimeoutMs = 5000;
    }

    Session session;
    CurlWebClient web{session};
};

// Identification's budget is program time, shortened by the time scale like every wait, but like a
// request's time-out it lasts at least MinRealTimeoutMs of real time (or itself, when shorter): a
// thousandth of 90 s is too little for a loaded machine to answer in, and a budget still ends a terminal
// that answers too late.
TEST(CurlWebClient, AScaledBudgetLastsAtLeastItsRealFloor)
{
    AccountClient client;
    Responder terminal(QStringLiteral("127.0.0.1"));
    terminal.StartListening();
    const double scale = ProgramClock().Scale();
    SetProgramTimeScale(0.001);
    struct Case
    {
        int budgetMs;     // program time
        int answerMs;     // real time the terminal takes
        bool answered;    // false: the budget ends the request
    };
    const Case cases[] = {
        {90000, 400, true},   // 90 ms scaled, 3 s floor
        {90000, 0, true},
        {500, 1500, false},   // the floor is the budget itself: 500 ms real
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budgetMs);
        SCOPED_TRACE(c.answerMs);
        client.web.SetBudget(c.budgetMs);
        QElapsedTimer t;
        t.start();
        if (c.answered) {
            // The budget is looked at before every request: the one after the slow answer goes too.
            EXPECT_EQ(client.web.FetchPage(terminal.Base() + QStringLiteral("/slow?%1").arg(c.answerMs)),
                      QStringLiteral("slow"));
            EXPECT_EQ(client.web.FetchPage(terminal.Base() + QStringLiteral("/slow?0")), QStringLiteral("slow"));
        } else {
            EXPECT_THROW(client.web.FetchPage(terminal.Base() + QStringLiteral("/slow?%1").arg(c.answerMs)),
                         BudgetExceeded);
            EXPECT_GE(t.elapsed(), c.budgetMs - 50);
            EXPECT_LT(t.elapsed(), c.answerMs);
            // Spent: the next request is refused before it is sent.
            EXPECT_THROW(client.web.FetchPage(terminal.Base() + QStringLiteral("/slow?0")), BudgetExceeded);
        }
        client.web.SetBudget(0);
    }
    SetProgramTimeScale(scale);
}

TEST(CurlWebClient, CookiesAreKeptAndCredentialsStayWithTheirHost)
{
    AccountClient client;
    CurlWebClient& web = client.web;
    Responder one(QStringLiteral("127.0.0.1"));
    Responder other(QStringLiteral("127.0.0.2"));
    one.StartListening();
    other.StartListening();
    one.otherBase = other.Base();

    EXPECT_EQ(web.FetchPage(one.Base() + QStringLiteral("/echo")), QStringLiteral("cookie=- auth=Basic dXNlcjpwZWFy"));
    web.FetchPage(one.Base() + QStringLiteral("/set"));
    EXPECT_EQ(web.FetchPage(one.Base() + QStringLiteral("/echo")),
              QStringLiteral("cookie=sid=abc auth=Basic dXNlcjpwZWFy"));
    EXPECT_EQ(web.FetchPage(one.Base() + QStringLiteral("/to-same")),
              QStringLiteral("cookie=sid=abc auth=Basic dXNlcjpwZWFy"));

    // A page of nothing but line breaks would become as many strings: refused like an oversized one.
    try {
        web.FetchPage(one.Base() + QStringLiteral("/breaks"));
        ADD_FAILURE() << "a page of 300000 empty lines was taken";
    } catch (const SocketError& e) {
        EXPECT_EQ(e.Code(), EMSGSIZE);
        EXPECT_TRUE(QString::fromStdString(e.what()).contains(QStringLiteral("lines"))) << e.what();
    }
    // CR LF is one line break, as the page is split.
    EXPECT_EQ(WebClient::SplitIntoLines(web.FetchPage(one.Base() + QStringLiteral("/crlf")), QStringLiteral("x.txt"))
                  .size(),
              90001);
}

// A query carries the user's secrets: a redirect is followed only to the same address and port over
// http. Anything else is an error naming the target, and the request never reaches it.
TEST(CurlWebClient, ARedirectElsewhereIsRefusedAndNothingReachesIt)
{
    AccountClient client;
    CurlWebClient& web = client.web;
    Responder terminal(QStringLiteral("127.0.0.1"));
    Responder otherHost(QStringLiteral("127.0.0.2"));
    Responder otherPort(QStringLiteral("127.0.0.1"));
    terminal.StartListening();
    otherHost.StartListening();
    otherPort.StartListening();
    const QString secret = QStringLiteral("/echo?pppPassword=s3cret");
    const QString targets[] = {
        otherHost.Base() + secret,
        otherPort.Base() + secret,
        QStringLiteral("//127.0.0.2:%1").arg(otherHost.Port()) + secret, // scheme-relative
        QStringLiteral("http://localhost:%1").arg(otherPort.Port()) + secret,
        QStringLiteral("https://127.0.0.1:%1").arg(terminal.Port()) + secret,
        QStringLiteral("ftp://127.0.0.2:%1").arg(otherHost.Port()) + secret,
    };
    for (const QString& target : targets) {
        try {
            web.FetchPage(terminal.Base() + QStringLiteral("/to?") + target);
            ADD_FAILURE() << "followed " << target.toStdString();
        } catch (const HttpProtocolError& e) {
            EXPECT_EQ(e.Status(), 302) << target.toStdString();
            const QString text = QString::fromUtf8(e.what());
            EXPECT_TRUE(text.contains(QStringLiteral("redirect to ")) && text.contains(QStringLiteral("/echo")))
                << target.toStdString() << ": " << e.what();
        }
    }
    EXPECT_TRUE(otherHost.Seen().isEmpty()) << otherHost.Seen().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(otherPort.Seen().isEmpty()) << otherPort.Seen().join(QLatin1Char(' ')).toStdString();
    // Posted forms are refused the same way.
    EXPECT_THROW(web.PostMultipartForm(terminal.Base() + QStringLiteral("/to?") + otherHost.Base() + secret,
                                       {{QStringLiteral("submit"), QStringLiteral("1")}}),
                 HttpProtocolError);
    EXPECT_TRUE(otherHost.Seen().isEmpty());
    // The terminal's own address and port are followed, with the account.
    EXPECT_EQ(web.FetchPage(terminal.Base() + QStringLiteral("/to?") + terminal.Base() + secret),
              QStringLiteral("cookie=- auth=Basic dXNlcjpwZWFy"));
    EXPECT_EQ(terminal.Seen().last(), secret);
}

// The decision is made on the target before anything connects to it: a stranger sees no connection at all,
// not merely no request. A chain that never ends is cut.
TEST(CurlWebClient, ARedirectElsewhereIsRefusedBeforeAnyConnection)
{
    AccountClient client;
    CurlWebClient& web = client.web;
    Responder terminal(QStringLiteral("127.0.0.1"));
    Responder otherHost(QStringLiteral("127.0.0.2"));
    Responder otherPort(QStringLiteral("127.0.0.1"));
    terminal.StartListening();
    otherHost.StartListening();
    otherPort.StartListening();
    const QString secret = QStringLiteral("/echo?pppPassword=s3cret");
    const QString targets[] = {
        otherHost.Base() + secret,
        otherPort.Base() + secret,
        QStringLiteral("//127.0.0.2:%1").arg(otherHost.Port()) + secret,
        QStringLiteral("http://localhost:%1").arg(otherPort.Port()) + secret,
        QStringLiteral("http://user:pw@127.0.0.1:%1").arg(otherPort.Port()) + secret,
        QStringLiteral("http://127.0.0.2:%1@127.0.0.1:%2").arg(otherHost.Port()).arg(otherPort.Port()) + secret,
        QStringLiteral("http://0x7f000002:%1").arg(otherHost.Port()) + secret, // 127.0.0.2 spelt in hex
        QStringLiteral("http://2130706434:%1").arg(otherHost.Port()) + secret, // and as one number
    };
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        try {
            web.FetchPage(terminal.Base() + QStringLiteral("/to?") + target);
            ADD_FAILURE() << "followed";
        } catch (const HttpProtocolError& e) {
            const QString text = QString::fromUtf8(e.what());
            EXPECT_TRUE(text.startsWith(QStringLiteral("redirect to http://"))) << e.what();
            EXPECT_FALSE(text.contains(QStringLiteral("pear"))) << "the account's password in an error: " << e.what();
        }
    }
    EXPECT_THROW(web.PostMultipartForm(terminal.Base() + QStringLiteral("/to?") + otherHost.Base() + secret,
                                       {{QStringLiteral("submit"), QStringLiteral("1")}}),
                 HttpProtocolError);
    // One request of our own to each stranger: it is accepted after any earlier connection, so the count
    // it finds holds everything that came before.
    AccountClient probe;
    EXPECT_EQ(probe.web.FetchPage(otherHost.Base() + QStringLiteral("/echo")), QStringLiteral("cookie=- auth=Basic dXNlcjpwZWFy"));
    EXPECT_EQ(probe.web.FetchPage(otherPort.Base() + QStringLiteral("/echo")), QStringLiteral("cookie=- auth=Basic dXNlcjpwZWFy"));
    EXPECT_EQ(otherHost.Connections(), 1);
    EXPECT_EQ(otherPort.Connections(), 1);

    try {
        web.FetchPage(terminal.Base() + QStringLiteral("/loop"));
        ADD_FAILURE() << "an endless chain was followed to its end";
    } catch (const HttpProtocolError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("more than 10 redirects"))) << e.what();
    }
    EXPECT_EQ(terminal.Seen().count(QStringLiteral("/loop")), 11);
    // A relative target on the terminal itself is followed as before.
    EXPECT_EQ(web.FetchPage(terminal.Base() + QStringLiteral("/to-same")), QStringLiteral("cookie=- auth=Basic dXNlcjpwZWFy"));
}

} // namespace
