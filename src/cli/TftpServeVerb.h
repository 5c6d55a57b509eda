#pragma once

#include "Verb.h"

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
                              "[--port P] --dir D).");
    }
    QList<QCommandLineOption> Options() const override;
    int Execute(CliContext& context) override;
};
