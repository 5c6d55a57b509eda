#pragma once

#include "core/netsetup/AdapterCommands.h"

// NetworkManager through nmcli. "device modify" changes the running connection only, so the saved
// profile stays as the user made it even when the program is killed without a chance to restore; the
// restore is "device reapply", which applies that profile again. Each of the two restarts the link's
// addressing (a DHCP lease included), so a change and a restore are one command each.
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
    // The address, its gateway and the DNS server in one change.
    NetCommandList SetAddressAndDns(const SIfcInfo& adapter, const QString& ip, const QString& mask,
                                    const QString& gateway, const QString& dns) const;
    NetCommandList RestoreAddress(const SIfcInfo& saved) const override;
    NetCommandList RestoreDns(const SIfcInfo& saved) const override;
    // The device's stored profile applied again, whatever was changed on the running device.
    NetCommandList Reapply(const QString& adapterName) const;

private:
    NetCommand Modify(const SIfcInfo& adapter, const QStringList& settings) const;
    static QStringList AddressSettings(const QString& ip, const QString& mask, const QString& gateway);
    QString program_;
};
