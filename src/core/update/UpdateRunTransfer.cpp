// The TFTP stage: the server bound once the console has let us in, datagrams served, its timer and
// failures carried out.
#include "core/update/UpdateRun.h"

#include "core/Clock.h"
#include "core/diag/Diag.h"
#include "core/session/Session.h"
#include "core/update/telnet/TelnetDialogue.h"

void UpdateRun::BindTftp()
{
    const QString address = c_.session.my_ip_addr;
    for (quint16 port = kFirstTftpPort; port < kTftpPortLimit; port += kTftpPortStep) {
        QString error;
        if (c_.udp.Bind(address, port, &error)) {
            tftpBound_ = true;
            dialogue_->SetTftpEndpoint(address, port);
            return;
        }
        WriteLog(QStringLiteral("Не удалось запустить tftp-сервер (%1:%2).\nНеобходимо закрыть аналогичные программы.\n"
                                "Ошибка: %3")
                     .arg(address)
                     .arg(port)
                     .arg(error));
    }
    // No port: the dialogue starts over from the login on a new connection and binding is tried again.
    tftpBound_ = false;
    dialogue_->StartOver();
    Reconnect();
}

void UpdateRun::ServeDatagram(const Input& in)
{
    if (!tftpBound_)
        return;
    TftpOutput out = tftp_.HandleDatagram(in.bytes, in.peer, Now());
    ApplyTftp(out);
}

void UpdateRun::Retransmit(const Input&)
{
    TftpOutput out = tftp_.OnTimer(Now());
    ApplyTftp(out);
}

void UpdateRun::ApplyTftp(TftpOutput& out)
{
    for (const QString& line : out.log)
        WriteLog(line);
    for (const TftpDatagram& d : out.datagrams)
        c_.udp.Send(d.bytes, d.to);
    if (out.timer == TftpOutput::Timer::Start)
        deadlines_.Set(Deadline::Retransmit, out.deadlineMs);
    else if (out.timer == TftpOutput::Timer::Stop)
        deadlines_.Clear(Deadline::Retransmit);
    if (out.progress) {
        progressMax_ = out.progress->maximum;
        c_.view.SetProgress(out.progress->maximum, out.progress->position);
    }
    if (!out.status.isEmpty())
        Status(out.status);
    if (out.failure) {
        const TftpFailure& f = *out.failure;
        Fail(f.caption, f.text, f.kind == TftpFailure::Kind::FileNotFound ? f.path : QString());
        return;
    }
    NoteTftpProgress(out);
}
