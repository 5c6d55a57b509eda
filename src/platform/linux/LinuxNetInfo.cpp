#include "platform/linux/LinuxNetInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <algorithm>

#include <arpa/inet.h>
#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The payload of a netlink message: NLMSG_DATA without the C cast that drops its const.
const void* MessageData(const nlmsghdr* h)
{
    return reinterpret_cast<const char*>(h) + NLMSG_HDRLEN;
}
QString ReadLine(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(f.readLine()).trimmed();
}

QString Dotted(quint32 networkOrder)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr a{};
    a.s_addr = networkOrder;
    inet_ntop(AF_INET, &a, text, sizeof text);
    return QString::fromLatin1(text);
}

// Sends one netlink dump request of `type` carrying `body`, and hands every message of the answer to
// `each`. False when the socket, the request or a read failed, or the kernel answered with an error.
template <typename Body, typename Each> bool NetlinkDump(uint16_t type, const Body& body, Each each)
{
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return false;
    struct
    {
        nlmsghdr header;
        Body body;
    } request{};
    // The length covers header and body without the padding at the end of the struct, and is also
    // the number of bytes sent.
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(Body));
    request.header.nlmsg_type = type;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.body = body;
    // A zero port id addresses the kernel itself.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(fd, &request, request.header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
        close(fd);
        return false;
    }
    alignas(nlmsghdr) char buffer[32768];
    bool ok = true;
    bool done = false;
    // A dump may span several datagrams, so reading goes on until the end message, an error or a
    // failed read. The pointers handed to the callback point into the buffer and are overwritten
    // by the next read.
    while (!done) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            ok = false;
            break;
        }
        int left = int(n);
        for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
            if (h->nlmsg_type == NLMSG_DONE) {
                done = true;
                break;
            }
            if (h->nlmsg_type == NLMSG_ERROR) {
                ok = false;
                done = true;
                break;
            }
            each(h);
        }
    }
    close(fd);
    return ok;
}

} // namespace

// Lists the entries of the sysfs folder with the facts WiredLinkRules needs to decide whether a
// link counts as wired. A caller that passes its own folder and kinds gets a result that does not
// depend on the running system.
QList<LinuxNetInfo::Interface> LinuxNetInfo::Interfaces(const QString& sysClassNet, const QHash<QString, QString>* kinds)
{
    // Held for the whole function because the pointer below may refer to it; netlink is not
    // queried when the caller supplies kinds.
    const QHash<QString, QString> ownKinds = kinds ? QHash<QString, QString>() : LinkKinds();
    if (!kinds)
        kinds = &ownKinds;
    QList<Interface> list;
    const QDir dir(sysClassNet);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        Interface i;
        i.name = name;
        const QString base = dir.filePath(name) + QLatin1Char('/');
        i.ifindex = ReadLine(base + QStringLiteral("ifindex")).toInt();
        LinkFacts& f = i.facts;
        f.arpType = ReadLine(base + QStringLiteral("type")).toInt();
        f.kind = kinds->value(name);
        QFile uevent(base + QStringLiteral("uevent"));
        if (uevent.open(QIODevice::ReadOnly))
            for (const QByteArray& line : uevent.readAll().split('\n'))
                if (line.startsWith("DEVTYPE="))
                    f.devType = QString::fromLatin1(line.mid(8)).trimmed();
        // These facts rest on the mere presence of an entry in the interface's folder; its content
        // is not read.
        f.busDevice = QFileInfo::exists(base + QStringLiteral("device"));
        f.wireless = QFileInfo::exists(base + QStringLiteral("wireless")) ||
                     QFileInfo::exists(base + QStringLiteral("phy80211"));
        f.enslaved = QFileInfo::exists(base + QStringLiteral("master")) ||
                     QFileInfo::exists(base + QStringLiteral("brport")) ||
                     QFileInfo::exists(base + QStringLiteral("bonding_slave"));
        f.tunTap = QFileInfo::exists(base + QStringLiteral("tun_flags"));
        i.ethernet = WiredLinkRules::Listed(f);
        list << i;
    }
    // The folder is listed by name, so sorting by index gives the kernel's numbering order
    // instead: index 2 comes before 10 whatever the names are.
    std::sort(list.begin(), list.end(), [](const Interface& a, const Interface& b) { return a.ifindex < b.ifindex; });
    return list;
}

QHash<QString, QString> LinuxNetInfo::LinkKinds()
{
    QHash<QString, QString> kinds;
    ifinfomsg all{};
    all.ifi_family = AF_UNSPEC;
    // A failed dump leaves the kinds it read: a link without a kind is judged by sysfs alone.
    NetlinkDump(RTM_GETLINK, all, [&kinds](const nlmsghdr* h) {
        if (h->nlmsg_type != RTM_NEWLINK)
            return;
        const auto* ifi = static_cast<const ifinfomsg*>(MessageData(h));
        QString name, kind;
        int attrLength = int(IFLA_PAYLOAD(h));
        for (auto* rta = IFLA_RTA(ifi); RTA_OK(rta, attrLength); rta = RTA_NEXT(rta, attrLength)) {
            if (rta->rta_type == IFLA_IFNAME) {
                name = QString::fromLocal8Bit(static_cast<const char*>(RTA_DATA(rta)));
            } else if (rta->rta_type == IFLA_LINKINFO) {
                int infoLength = int(RTA_PAYLOAD(rta));
                for (auto* info = static_cast<rtattr*>(RTA_DATA(rta)); RTA_OK(info, infoLength);
                     info = RTA_NEXT(info, infoLength))
                    if (info->rta_type == IFLA_INFO_KIND)
                        kind = QString::fromLatin1(static_cast<const char*>(RTA_DATA(info)));
            }
        }
        if (!name.isEmpty() && !kind.isEmpty())
            kinds.insert(name, kind);
    });
    return kinds;
}

bool LinuxNetInfo::Addresses(QList<Address>& out)
{
    out.clear();
    ifaddrmsg ipv4{};
    ipv4.ifa_family = AF_INET;
    return NetlinkDump(RTM_GETADDR, ipv4, [&out](const nlmsghdr* h) {
        if (h->nlmsg_type != RTM_NEWADDR)
            return;
        const auto* ifa = static_cast<const ifaddrmsg*>(MessageData(h));
        if (ifa->ifa_family != AF_INET)
            return;
        Address a;
        a.ifindex = int(ifa->ifa_index);
        a.prefix = ifa->ifa_prefixlen;
        quint32 flags = ifa->ifa_flags;
        quint32 local = 0, address = 0;
        bool haveLocal = false, haveAddress = false;
        int attrLength = int(IFA_PAYLOAD(h));
        for (auto* rta = IFA_RTA(ifa); RTA_OK(rta, attrLength); rta = RTA_NEXT(rta, attrLength)) {
            if (rta->rta_type == IFA_LOCAL && RTA_PAYLOAD(rta) >= 4) {
                memcpy(&local, RTA_DATA(rta), 4);
                haveLocal = true;
            } else if (rta->rta_type == IFA_ADDRESS && RTA_PAYLOAD(rta) >= 4) {
                memcpy(&address, RTA_DATA(rta), 4);
                haveAddress = true;
            } else if (rta->rta_type == IFA_CACHEINFO && RTA_PAYLOAD(rta) >= sizeof(ifa_cacheinfo)) {
                ifa_cacheinfo info{};
                memcpy(&info, RTA_DATA(rta), sizeof info);
                a.valid = info.ifa_valid;
                a.preferred = info.ifa_prefered;
            } else if (rta->rta_type == IFA_FLAGS && RTA_PAYLOAD(rta) >= 4) {
                memcpy(&flags, RTA_DATA(rta), 4);
            }
        }
        if (!haveLocal && !haveAddress)
            return;
        a.address = Dotted(haveLocal ? local : address);
        a.dynamic = !(flags & IFA_F_PERMANENT);
        out << a;
    });
}

// Returns the routes of one interface that are up and lead through a gateway, in the order of the
// file; directly connected networks are skipped. A file that cannot be opened gives an empty list.
QList<IprouteCommands::Route> LinuxNetInfo::GatewayRoutes(const QString& name, const QString& routeFile)
{
    QList<IprouteCommands::Route> routes;
    QFile f(routeFile);
    if (!f.open(QIODevice::ReadOnly))
        return routes;
    f.readLine(); // header
    while (!f.atEnd()) {
        const QStringList cols =
            QString::fromLatin1(f.readLine()).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // The mask in column 7 is the last one used, so shorter lines are skipped before any
        // column is read.
        if (cols.size() < 8 || cols[0] != name)
            continue;
        bool ok = false;
        const quint32 destination = cols[1].toUInt(&ok, 16);
        const quint32 gateway = cols[2].toUInt(nullptr, 16);
        const int flags = cols[3].toInt(nullptr, 16);
        const int metric = cols[6].toInt();
        const quint32 mask = cols[7].toUInt(nullptr, 16);
        if (!ok || !(flags & 0x2 /* RTF_GATEWAY */) || !(flags & 0x1 /* RTF_UP */))
            continue;
        // The file holds the addresses in the kernel's (network) byte order, printed as host numbers.
        routes << IprouteCommands::Route{QStringLiteral("%1/%2").arg(Dotted(destination)).arg(__builtin_popcount(mask)),
                                         Dotted(gateway), metric};
    }
    return routes;
}

QString LinuxNetInfo::MaskOfPrefix(int prefix)
{
    // For prefix 24, 1 << 8 is 256, less 1 is 255, and its complement 0xffffff00 reads
    // 255.255.255.0. Prefixes of 0 or less and 32 or more are handled apart, since shifting a
    // 32-bit value by 32 or by a negative count is undefined.
    const quint32 mask = prefix <= 0 ? 0 : prefix >= 32 ? 0xffffffffu : ~((1u << (32 - prefix)) - 1);
    return QHostAddress(mask).toString();
}
