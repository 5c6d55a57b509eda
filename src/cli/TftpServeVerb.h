#pragma once

#include "cli/Verb.h"

// kmctl tftp-serve: the update's TFTP server on its own, serving the files of one folder read-only
// until Ctrl-C or SIGTERM. For recovering a terminal by hand, and for trying the server against other
// TFTP clients.
class TftpServeVerb : public Verb
{
public:
    QString Name() const override { return QStringLiteral("tftp-serve"); }
    QString Summary() const override
    {
        return QStringLiteral("Serve the files of a folder over TFTP, read-only, until Ctrl-C (--address A "
                              "[--port P] --dir D). At most 32 transfers at once, 4 per client address; a "
                              "request over a cap gets a busy ERROR.");
    }
    QList<QCommandLineOption> Options() const override;
    QString Example() const override
    {
        return QStringLiteral("kmctl tftp-serve --address 192.168.0.2 --dir build/bin/firmware");
    }
    int Execute(CliContext& context) override;
};
