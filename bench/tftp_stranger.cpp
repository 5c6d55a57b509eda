// A stranger on the cable during an update: it listens to the link (the test makes the link a hub, so it
// sees the PC's DATA and the terminal's ACKs), and from its own address it
//   - acknowledges every DATA block it sees, as the terminal would, before the terminal does;
//   - sends read requests for every file name it has seen requested, and for the names given;
//   - sends ACKs for the next blocks and an ERROR now and then, at every port of the update's range.
// Whatever comes back to it is counted: an ERROR "Unknown transfer ID" is the only fair answer.
//
// bench_tftp_stranger --interface IF --server A --ports FIRST-LAST[/STEP] --seconds S [--name N]...
// Runs as root (a packet socket); ends after S seconds or at SIGTERM/SIGINT and prints one summary line:
// exit 0 when every answer was "Unknown transfer ID", 1 when any other answer came, 2 on a usage or
// socket error.
#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void OnSignal(int)
{
    stopRequested = 1;
}

struct Counts
{
    long readRequests = 0;
    long acks = 0;
    long inFlightAcks = 0; // ACKs for a block just seen on the wire
    long errors = 0;
    long dataSeen = 0;
    long unknownTid = 0;
    long otherAnswers = 0;
};

std::string Rrq(const std::string& name)
{
    std::string p("\0\1", 2);
    p += name;
    p.push_back('\0');
    p += "octet";
    p.push_back('\0');
    return p;
}

std::string Ack(uint16_t block)
{
    const char p[4] = {0, 4, char(block >> 8), char(block & 0xff)};
    return std::string(p, 4);
}

std::string Error()
{
    std::string p("\0\5\0\0", 4);
    p += "stranger";
    p.push_back('\0');
    return p;
}

// Printable form of a datagram for the report: opcode, then the rest escaped.
std::string Describe(const unsigned char* data, ssize_t size)
{
    std::string out;
    char buf[8];
    for (ssize_t i = 0; i < size && i < 48; ++i) {
        if (data[i] >= 0x20 && data[i] < 0x7f && data[i] != '\\') {
            out.push_back(char(data[i]));
        } else {
            std::snprintf(buf, sizeof buf, "\\x%02x", data[i]);
            out += buf;
        }
    }
    return size > 48 ? out + "..." : out;
}

} // namespace

int main(int argc, char** argv)
{
    std::string interface;
    std::string server;
    int firstPort = 0;
    int lastPort = 0;
    int portStep = 1;
    double seconds = 0;
    std::vector<std::string> names;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--interface")
            interface = value;
        else if (key == "--server")
            server = value;
        else if (key == "--ports")
            std::sscanf(value, "%d-%d/%d", &firstPort, &lastPort, &portStep);
        else if (key == "--seconds")
            seconds = std::atof(value);
        else if (key == "--name")
            names.emplace_back(value);
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    in_addr serverAddr{};
    if (interface.empty() || inet_pton(AF_INET, server.c_str(), &serverAddr) != 1 || firstPort <= 0 ||
        lastPort < firstPort || lastPort > 65535 || portStep <= 0 || seconds <= 0) {
        std::fprintf(stderr, "usage: %s --interface IF --server A --ports FIRST-LAST[/STEP] --seconds S "
                             "[--name N]...\n",
                     argv[0]);
        return 2;
    }

    const int udp = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    const int wire = socket(AF_PACKET, SOCK_DGRAM | SOCK_NONBLOCK, htons(ETH_P_IP));
    sockaddr_ll link{};
    link.sll_family = AF_PACKET;
    link.sll_protocol = htons(ETH_P_IP);
    link.sll_ifindex = int(if_nametoindex(interface.c_str()));
    sockaddr_in any{};
    any.sin_family = AF_INET;
    if (udp < 0 || wire < 0 || link.sll_ifindex == 0 || bind(wire, reinterpret_cast<sockaddr*>(&link), sizeof link) ||
        bind(udp, reinterpret_cast<sockaddr*>(&any), sizeof any)) {
        std::perror("stranger: sockets");
        return 2;
    }
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);

    Counts counts;
    std::set<std::string> known(names.begin(), names.end());
    const auto sendTo = [&](int port, const std::string& packet) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr = serverAddr;
        to.sin_port = htons(uint16_t(port));
        return sendto(udp, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) >= 0;
    };
    int reported = 0;
    uint16_t lastBlock = 0;
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(long(seconds * 1000));
    auto nextRound = Clock::now();
    long round = 0;
    unsigned char buf[2048];
    while (!stopRequested && Clock::now() < end) {
        if (Clock::now() >= nextRound) {
            // Every 20 ms, at every port of the range: read requests for every known name, ACKs for the
            // blocks around the last one seen, and every tenth round an ERROR.
            for (int port = firstPort; port <= lastPort; port += portStep) {
                for (const std::string& name : known)
                    counts.readRequests += sendTo(port, Rrq(name));
                for (uint16_t b : {lastBlock, uint16_t(lastBlock + 1), uint16_t(round & 0xffff)})
                    counts.acks += sendTo(port, Ack(b));
                if (round % 10 == 0)
                    counts.errors += sendTo(port, Error());
            }
            ++round;
            nextRound += std::chrono::milliseconds(20);
        }
        pollfd fds[2] = {{wire, POLLIN, 0}, {udp, POLLIN, 0}};
        if (poll(fds, 2, 5) < 0)
            continue;
        // What crosses the link: the server's DATA is acknowledged at once, names asked for are learned.
        for (;;) {
            sockaddr_ll from{};
            socklen_t fromLen = sizeof from;
            const ssize_t n = recvfrom(wire, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (n <= 0)
                break;
            if (from.sll_pkttype == PACKET_OUTGOING || n < ssize_t(sizeof(iphdr)))
                continue;
            const auto* ip = reinterpret_cast<const iphdr*>(buf);
            const ssize_t ipLen = ssize_t(ip->ihl) * 4;
            if (ip->protocol != IPPROTO_UDP || n < ipLen + ssize_t(sizeof(udphdr)) + 4)
                continue;
            const auto* u = reinterpret_cast<const udphdr*>(buf + ipLen);
            const unsigned char* payload = buf + ipLen + sizeof(udphdr);
            const ssize_t payloadLen = n - ipLen - ssize_t(sizeof(udphdr));
            const int sport = ntohs(u->source);
            const int dport = ntohs(u->dest);
            const int opcode = payload[0] << 8 | payload[1];
            const auto inRange = [&](int port) { return port >= firstPort && port <= lastPort; };
            if (ip->saddr == serverAddr.s_addr && inRange(sport) && opcode == 3) {
                ++counts.dataSeen;
                lastBlock = uint16_t(payload[2] << 8 | payload[3]);
                counts.inFlightAcks += sendTo(sport, Ack(lastBlock));
                ++counts.acks;
            } else if (ip->daddr == serverAddr.s_addr && inRange(dport) && opcode == 1) {
                const std::string name(reinterpret_cast<const char*>(payload + 2),
                                       strnlen(reinterpret_cast<const char*>(payload + 2), size_t(payloadLen - 2)));
                if (!name.empty() && known.insert(name).second)
                    std::printf("stranger: saw a read request for %s\n",
                                Describe(payload + 2, ssize_t(name.size())).c_str());
                counts.readRequests += sendTo(dport, Rrq(name));
            }
        }
        // What comes back to the stranger itself.
        for (;;) {
            sockaddr_in from{};
            socklen_t fromLen = sizeof from;
            const ssize_t n = recvfrom(udp, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (n < 0)
                break;
            static const char unknownTid[] = "\0\5\0\5Unknown transfer ID";
            if (n == ssize_t(sizeof unknownTid) && std::memcmp(buf, unknownTid, sizeof unknownTid) == 0) {
                ++counts.unknownTid;
                continue;
            }
            ++counts.otherAnswers;
            if (reported++ < 10)
                std::printf("stranger: answered from port %d with %s\n", ntohs(from.sin_port),
                            Describe(buf, n).c_str());
        }
        std::fflush(stdout);
    }
    std::printf("stranger: sent %ld read requests, %ld ACKs (%ld for a block just seen on the wire), %ld ERRORs; "
                "saw %ld DATA blocks; answers: %ld \"Unknown transfer ID\", %ld other\n",
                counts.readRequests, counts.acks, counts.inFlightAcks, counts.errors, counts.dataSeen,
                counts.unknownTid, counts.otherAnswers);
    return counts.otherAnswers == 0 ? 0 : 1;
}
