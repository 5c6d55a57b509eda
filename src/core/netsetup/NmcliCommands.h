#pragma once

#include "netsetup/AdapterCommands.h"

// NetworkManager through nmcli. "device modify" changes the running connection only, so the saved
// profile stays as the user made it even when the program is killed without a chance to restore.
class NmcliCommands : public AdapterCommands
{
public:
    explicit NmcliCommands(QString program = QStringLiteral("nmcli"))
        : program_(std::move(program))
    {
    }
    QString Name() const override { return QStringLiteral("nmcli"); }
    NetCommandList SetAddress(const SIfcInfo& adapter, const QString& ip, const QString& mask,
                              const QString& gateway) const override;
    NetCommandList SetDns(const SIfcInfo& adapter, const QString& dns) const override;
    NetCommandList RestoreAddress(const SIfcInfo& saved) const override;
    NetCommandList RestoreDns(const SIfcInfo& saved) const override;

private:
    NetCommand Modify(const SIfcInfo& adapter, const QStringList& settings) const;
    QString program_;
};
