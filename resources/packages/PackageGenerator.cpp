// Writes the substitute firmware packages that stand in for the vendor's images in the simulator, the
// demo and the tests: "upgrader" and "firmware0" (plain ustar archives for KMA-RG) and
// "firmwarekmarevb" (a KMA-RG:rev.B flash image). The output depends only on the catalogue and the
// options: no clock, no OS randomness, so every build makes the same bytes.
//
// km_package_generator --catalogue VersionIni --out DIR [--firmware-blocks N] [--revb-bytes N]
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBlock = 512;
constexpr std::size_t kUpgraderBytes = 30720;
constexpr std::size_t kFirmwareBlocks = 24960;  // 12,779,520 bytes
constexpr std::size_t kRevBBytes = 13829160;

using Bytes = std::vector<unsigned char>;

// splitmix64: a fixed seed gives the same filler on every machine.
class Filler
{
public:
    explicit Filler(uint64_t seed)
        : state_(seed)
    {
    }
    void Append(Bytes& out, std::size_t count)
    {
        while (count > 0) {
            uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            z ^= z >> 31;
            for (int i = 0; i < 8 && count > 0; ++i, --count)
                out.push_back(static_cast<unsigned char>(z >> (8 * i)));
        }
    }

private:
    uint64_t state_;
};

void PutOctal(unsigned char* field, std::size_t width, uint64_t value)
{
    // width-1 octal digits and a NUL, as ustar writers do.
    std::snprintf(reinterpret_cast<char*>(field), width, "%0*llo", int(width - 1), static_cast<unsigned long long>(value));
}

void AppendHeader(Bytes& out, const std::string& name, unsigned mode, std::size_t size)
{
    unsigned char h[kBlock] = {};
    std::memcpy(h, name.data(), name.size());
    PutOctal(h + 100, 8, mode);
    PutOctal(h + 108, 8, 0);  // uid
    PutOctal(h + 116, 8, 0);  // gid
    PutOctal(h + 124, 12, size);
    PutOctal(h + 136, 12, 0);  // mtime: fixed, so builds are reproducible
    h[156] = '0';
    std::memcpy(h + 257, "ustar", 6);
    std::memcpy(h + 263, "00", 2);
    std::memcpy(h + 265, "root", 4);
    std::memcpy(h + 297, "root", 4);
    std::memset(h + 148, ' ', 8);
    unsigned sum = 0;
    for (unsigned char c : h)
        sum += c;
    std::snprintf(reinterpret_cast<char*>(h + 148), 8, "%06o", sum);
    h[155] = ' ';
    out.insert(out.end(), h, h + kBlock);
}

void PadToBlock(Bytes& out)
{
    out.resize((out.size() + kBlock - 1) / kBlock * kBlock, 0);
}

void AppendMember(Bytes& out, const std::string& name, unsigned mode, const std::string& content)
{
    AppendHeader(out, name, mode, content.size());
    out.insert(out.end(), content.begin(), content.end());
    PadToBlock(out);
}

void AppendEnd(Bytes& out, std::size_t total)
{
    out.resize(out.size() + 2 * kBlock, 0);
    if (out.size() > total)
        throw std::runtime_error("archive larger than its fixed size");
    out.resize(total, 0);
}

Bytes Upgrader(const std::string& version)
{
    const std::string script = "#!/bin/sh\n"
                               "# $1: \"HOST PORT\" of the TFTP server, $2: name of the firmware archive\n"
                               "tftp -g -r \"$2\" -l /tmp/firmware.tgz $1\n"
                               "tar -xf /tmp/firmware.tgz -C /tmp/fw || { echo \"Error unpacking firmware, upgrade "
                               "aborted\"; exit 1; }\n"
                               "echo \"Upgrading firmware\"\n"
                               "echo \"Update successfull\"\n";
    Bytes out;
    AppendMember(out, "run.sh", 0755, script);
    AppendMember(out, "VERSION", 0644, version + "\n");
    AppendEnd(out, kUpgraderBytes);
    return out;
}

Bytes Firmware(const std::string& version, std::size_t blocks)
{
    // VERSION (2 blocks), two headers, the end marker (2 blocks): the rest is kernel and rootfs data.
    if (blocks < 8)
        throw std::runtime_error("--firmware-blocks must be 8 or more");
    const std::size_t data = blocks - 6;
    const std::size_t kernel = data / 6;
    Bytes out;
    AppendMember(out, "VERSION", 0644, version + "\n");
    Filler filler(0x6b65726e656c3031ULL);
    AppendHeader(out, "kernel.bin", 0644, kernel * kBlock);
    filler.Append(out, kernel * kBlock);
    AppendHeader(out, "rootfs.bin", 0644, (data - kernel) * kBlock);
    filler.Append(out, (data - kernel) * kBlock);
    AppendEnd(out, blocks * kBlock);
    return out;
}

Bytes RevBImage(const std::string& version, std::size_t size)
{
    if (size < 36 || version.size() > 32)
        throw std::runtime_error("rev.B image: --revb-bytes must be 36 or more, the version at most 32 characters");
    Bytes out = {'V', 'R', 'N', 'A'};
    out.insert(out.end(), version.begin(), version.end());
    out.resize(36, 0);
    Filler(0x7265764272657642ULL).Append(out, size - out.size());
    return out;
}

std::vector<std::string> CatalogueLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> lines;
    std::string line;
    for (char c : text.str()) {
        if (c == '\r' || c == '\n') {
            if (!line.empty())
                lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    if (lines.size() < 13)
        throw std::runtime_error(path + ": the catalogue needs thirteen lines");
    return lines;
}

std::string Joined(const std::vector<std::string>& lines, std::size_t first, std::size_t count)
{
    std::string v;
    for (std::size_t i = first; i < first + count; ++i)
        v += (v.empty() ? "" : ".") + std::to_string(std::stol(lines.at(i)));
    return v;
}

void Write(const std::string& path, const Bytes& bytes)
{
    const std::string temp = path + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out)
            throw std::runtime_error("cannot write " + temp);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot rename " + temp + " to " + path);
}

} // namespace

int main(int argc, char** argv)
{
    std::string catalogue, outDir;
    std::size_t firmwareBlocks = kFirmwareBlocks, revbBytes = kRevBBytes;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (i + 1 >= argc)
                throw std::runtime_error("missing value after " + arg);
            const std::string value = argv[++i];
            if (arg == "--catalogue")
                catalogue = value;
            else if (arg == "--out")
                outDir = value;
            else if (arg == "--firmware-blocks")
                firmwareBlocks = std::stoul(value);
            else if (arg == "--revb-bytes")
                revbBytes = std::stoul(value);
            else
                throw std::runtime_error("unknown option " + arg);
        }
        if (catalogue.empty() || outDir.empty())
            throw std::runtime_error("usage: km_package_generator --catalogue FILE --out DIR [--firmware-blocks N] "
                                     "[--revb-bytes N]");
        const auto lines = CatalogueLines(catalogue);
        const std::string kmaVersion = Joined(lines, 1, 3);
        const std::string revbVersion = Joined(lines, 9, 4);
        Write(outDir + "/upgrader", Upgrader(kmaVersion));
        Write(outDir + "/firmware0", Firmware(kmaVersion, firmwareBlocks));
        Write(outDir + "/firmwarekmarevb", RevBImage(revbVersion, revbBytes));
    } catch (const std::exception& e) {
        std::cerr << "km_package_generator: " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
