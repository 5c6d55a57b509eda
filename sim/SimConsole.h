#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class QProcess;
class QTcpSocket;
class SimServer;

// One telnet session on a simulated terminal's console. Raw TCP, no option negotiation, no echo: the
// terminal sends its prompts and the output of what it runs, and reads commands line by line.
//
// KMA-RG (OpenWrt): "OpenWrt login: ", "Password: ", then the shell prompt "root@OpenWrt:~# ". The shell
// knows the one upgrade command line the wizard types (host and port are read from it): it switches LAN
// telnet off in the saved configuration, fetches upgrader.tgz with busybox tftp, checks it is a ustar
// archive holding run.sh and runs that script line by line (tftp, tar, echo, exit), fetching the firmware
// archive, checking it, printing the script's lines and writing the flash; the version inside the
// archive becomes the terminal's firmware at the next boot. "/tmp/busybox reboot" reboots it.
//
// KMA-RG:rev.B: "Login: ", "Password: ", the prompt " > ". "tftp -g -t i -f FILE HOST PORT" fetches the
// image ("VRNA" and the version in bytes 4-35), writes the flash and prints "Firmware successfully
// written"; a failed download prints "tftp: timeout". "reboot" reboots it.
//
// Files are fetched by the real busybox tftp client, started with an argument list.
class SimConsole : public QObject
{
    Q_OBJECT
public:
    SimConsole(QTcpSocket* socket, SimServer* server);
    ~SimConsole() override;

    // The busybox program used for tftp; KM_BUSYBOX overrides it.
    static QString BusyboxPath();

private:
    void OnReadyRead();
    void OnLine(const QString& line);
    void OnShellLine(const QString& line);
    void OnRevBLine(const QString& line);
    void Write(const QByteArray& text);
    void Prompt();
    // Later in real time (kept apart from the previous output, as the terminal's own pauses do).
    void Later(int ms, std::function<void()> step);
    int Scaled(double seconds) const;

    // busybox tftp -g -r NAME -l FILE HOST PORT; done(ok, stderr text).
    void Fetch(const QString& name, const QString& file, const QString& host, const QString& port,
               std::function<void(bool, const QString&)> done);

    void RunUpgrade(const QString& host, const QString& port, const QString& scriptArg);
    void RunScriptLine();
    void EndScript(bool ok);
    void Flash(std::function<void()> after);
    void RevBFetch(const QString& file, const QString& host, const QString& port);

    QPointer<QTcpSocket> socket_;
    SimServer* server_;
    bool openWrt_;
    enum class Stage { User, Password, Shell, Busy } stage_ = Stage::User;
    QString user_;
    QByteArray buffer_;
    std::unique_ptr<QTemporaryDir> tmp_;
    QPointer<QProcess> fetch_;
    // The upgrader script being run.
    QStringList script_;
    int scriptLine_ = 0;
    QString scriptArg1_; // "HOST PORT"
    QString scriptArg2_; // firmware archive name
    bool upgraderUnpacked_ = false;
};
