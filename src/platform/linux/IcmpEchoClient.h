#pragma once

#include "core/netsetup/AdapterConfigurator.h"

class RealClock;

// ICMP echo over an unprivileged ICMP socket where net.ipv4.ping_group_range lets the user have one,
// else over a raw socket (root). Waiting serves the event loop in short slices.
class IcmpEchoClient : public EchoClient
{
public:
    static constexpr int PayloadSize = 56;

    explicit IcmpEchoClient(RealClock& clock);
    ~IcmpEchoClient() override;
    Echo Send(const QString& host, int timeoutMs) override;
    QString LastError() const override { return error_; }
    // Whether the last socket was the unprivileged kind.
    bool Unprivileged() const { return datagram_; }

private:
    bool Open();
    RealClock& clock_;
    int fd_ = -1;
    bool datagram_ = false;
    quint16 id_;
    quint16 sequence_ = 0;
    QString error_; // why no socket could be had
};
