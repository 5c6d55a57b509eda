// A read-request flood against a TFTP server on loopback, and what it costs the server's process.
//
// bench_tftp_flood --pid PID --port P --file NAME [--server A] [--flood-from A] [--client-from A]
//                  [--rate N] [--seconds S] [--settle S]
// For S seconds (at most 60), N read requests a second (at most 5000) come from --flood-from, each from a
// new port and never acknowledged; meanwhile a client at --client-from fetches NAME whole once a second.
// The server's threads, descriptors and resident memory (of PID, from /proc) are sampled every 50 ms;
// after the flood it waits --settle seconds (at most 60) and samples again. One summary line; exit 0.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Sample
{
    long threads = 0, fds = 0, rssKb = 0;
};

Sample Measure(int pid)
{
    Sample s;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0)
            s.threads = std::atol(line.c_str() + 8);
        if (line.rfind("VmRSS:", 0) == 0)
            s.rssKb = std::atol(line.c_str() + 6);
    }
    if (DIR* d = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
        while (dirent* e = readdir(d))
            s.fds += e->d_name[0] != '.';
        closedir(d);
    }
    return s;
}

sockaddr_in Address(const char* text, int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, text, &a.sin_addr);
    return a;
}

std::string Rrq(const std::string& name)
{
    std::string r("\0\1", 2);
    r += name;
    r.push_back('\0');
    r += "octet";
    r.push_back('\0');
    return r;
}

// One whole transfer; true when the last (short) block came and was acknowledged.
bool Fetch(const char* from, const char* server, int port, const std::string& name)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in me = Address(from, 0);
    if (bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0) {
        close(fd);
        return false;
    }
    sockaddr_in to = Address(server, port);
    const std::string rrq = Rrq(name);
    sendto(fd, rrq.data(), rrq.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    unsigned expected = 1;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    bool done = false;
    while (!done && Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 500) <= 0)
            continue;
        char buffer[600];
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const ssize_t n = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&peer), &length);
        if (n < 4 || buffer[1] != 3) {
            std::fprintf(stderr, "other client: answer %d %d after block %u\n", n >= 2 ? buffer[1] : -1,
                         n >= 4 ? buffer[3] : -1, expected - 1);
            break; // an ERROR (busy) or junk: this fetch failed
        }
        const unsigned block = (unsigned(uint8_t(buffer[2])) << 8) | uint8_t(buffer[3]);
        const char ack[4] = {0, 4, buffer[2], buffer[3]};
        sendto(fd, ack, 4, 0, reinterpret_cast<sockaddr*>(&peer), length);
        if (block == expected) {
            ++expected;
            done = n < 516;
        }
    }
    if (!done)
        std::fprintf(stderr, "other client: stopped after block %u\n", expected - 1);
    close(fd);
    return done;
}

} // namespace

int main(int argc, char** argv)
{
    int pid = 0, port = 0;
    double rate = 1450, seconds = 8, settle = 5;
    std::string file, server = "127.0.0.1", floodFrom = "127.0.0.3", clientFrom = "127.0.0.1";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i];
        const char* v = argv[i + 1];
        if (k == "--pid") pid = std::atoi(v);
        else if (k == "--port") port = std::atoi(v);
        else if (k == "--file") file = v;
        else if (k == "--server") server = v;
        else if (k == "--flood-from") floodFrom = v;
        else if (k == "--client-from") clientFrom = v;
        else if (k == "--rate") rate = std::atof(v);
        else if (k == "--seconds") seconds = std::atof(v);
        else if (k == "--settle") settle = std::atof(v);
    }
    // Loopback only, bounded in count and time.
    const auto loopback = [](const std::string& a) { return a.rfind("127.", 0) == 0; };
    if (!pid || !port || file.empty() || !loopback(server) || !loopback(floodFrom) || !loopback(clientFrom)) {
        std::fprintf(stderr, "usage: bench_tftp_flood --pid PID --port P --file NAME (loopback addresses only)\n");
        return 2;
    }
    rate = std::clamp(rate, 1.0, 5000.0);
    seconds = std::clamp(seconds, 0.1, 60.0);
    settle = std::clamp(settle, 0.0, 60.0);

    Sample idle = Measure(pid), peak = idle;
    bool sampling = true;
    std::thread sampler([&] {
        while (sampling) {
            const Sample s = Measure(pid);
            peak.threads = std::max(peak.threads, s.threads);
            peak.fds = std::max(peak.fds, s.fds);
            peak.rssKb = std::max(peak.rssKb, s.rssKb);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    int fetched = 0, failed = 0;
    bool flooding = true;
    std::thread client([&] {
        while (flooding) {
            (Fetch(clientFrom.c_str(), server.c_str(), port, file) ? fetched : failed)++;
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    });

    const sockaddr_in to = Address(server.c_str(), port);
    const std::string rrq = Rrq(file);
    long sent = 0, busy = 0;
    const auto start = Clock::now();
    const long total = long(rate * seconds);
    std::vector<int> open;
    while (sent < total) {
        const auto due = start + std::chrono::duration<double>(double(sent) / rate);
        std::this_thread::sleep_until(due);
        // A new port each time: each request is a new client to the server.
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in me = Address(floodFrom.c_str(), 0);
        bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me);
        sendto(fd, rrq.data(), rrq.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        ++sent;
        open.push_back(fd);
        // The answers of requests a little older: a busy ERROR or a first block.
        while (open.size() > 64) {
            char buffer[600];
            const ssize_t n = recv(open.front(), buffer, sizeof buffer, 0);
            busy += n >= 4 && buffer[1] == 5;
            close(open.front());
            open.erase(open.begin());
        }
    }
    for (int fd : open)
        close(fd);
    flooding = false;
    client.join();
    std::this_thread::sleep_for(std::chrono::duration<double>(settle));
    sampling = false;
    sampler.join();
    const Sample after = Measure(pid);
    std::printf("flood: %ld requests in %.1f s (%ld busy ERRORs seen); server idle %ld threads %ld fds %ld MB; "
                "peak %ld threads %ld fds %ld MB; %.0f s after %ld threads %ld fds %ld MB; other client %d fetched, "
                "%d failed\n",
                sent, seconds, busy, idle.threads, idle.fds, idle.rssKb / 1024, peak.threads, peak.fds,
                peak.rssKb / 1024, settle, after.threads, after.fds, after.rssKb / 1024, fetched, failed);
    return 0;
}
