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
        return QStringLiteral("Раздавать файлы папки по TFTP, только чтение, до Ctrl-C (--address A "
                              "[--port P] --dir D). Не больше 32 передач сразу и 4 на адрес клиента; запрос сверх "
                              "предела получает ERROR «занято».");
    }
    QList<QCommandLineOption> Options() const override;
    QString Example() const override
    {
        return QStringLiteral("kmctl tftp-serve --address 192.168.0.2 --dir build/bin/firmware");
    }
    int Execute(CliContext& context) override;
};
