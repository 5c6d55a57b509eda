#pragma once

#include "core/netsetup/AdapterCommands.h"

// netsh.exe of a Windows build: "interface ip set address" and "interface ip set dns", with the
// adapter named by its connection name (else its system name).
class NetshCommands : public AdapterCommands
{
public:
    explicit NetshCommands(const QString& windowsFolder = QStringLiteral("C:\\Windows"));
    QString Name() const override { return QStringLiteral("netsh"); }
    NetCommandList SetAddress(const SIfcInfo& adapter, const QString& ip, const QString& mask,
                              const QString& gateway) const override;
    NetCommandList SetDns(const SIfcInfo& adapter, const QString& dns) const override;
    NetCommandList RestoreAddress(const SIfcInfo& saved) const override;
    NetCommandList RestoreDns(const SIfcInfo& saved) const override;

private:
    NetCommand Netsh(const QStringList& arguments) const;
    QString program_;
};
