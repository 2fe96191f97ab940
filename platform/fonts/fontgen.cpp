// Build-time generator of the platform's bitmap fonts.
//
//   platform_fontgen UNIFONT_HEX SPLEEN_PSF_GZ OUTPUT_CPP
//
// Reads the GNU Unifont hex file (8x16 glyphs) and the Spleen 5x8 console
// font (gzip-compressed PSF2 with a Unicode table) and writes a C++ source
// implementing platform/fonts.h for the 256 CP437 codes:
// - the 8x16 console font is Unifont's glyph of each code's code point;
// - the 8x8 graphics font is Spleen's 5x8 glyph, left-aligned in the 8x8
//   cell; where Spleen lacks the code point or has only a blank glyph for
//   it, Unifont's glyph is squeezed to 8 rows (each row the OR of two).
// Codes 0, 32 and 255 are blank in both fonts.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

using Glyph16 = std::array<std::uint8_t, 16>;
using Glyph8 = std::array<std::uint8_t, 8>;

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "platform_fontgen: " << message << "\n";
    std::exit(1);
}

bool isBlankCode(int code) { return code == 0 || code == 32 || code == 255; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Unifont glyphs of the wanted code points. Double-width glyphs (64 hex
// digits) are narrowed to 8 columns by OR-ing column pairs.
std::map<char32_t, Glyph16> readUnifont(const std::string& path, const std::set<char32_t>& wanted) {
    std::ifstream in(path);
    if (!in) fail("cannot open Unifont hex file " + path + " (Debian package unifont)");
    std::map<char32_t, Glyph16> glyphs;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        auto colon = line.find(':');
        if (colon == std::string::npos || colon == 0) continue;
        char32_t cp = 0;
        bool ok = colon <= 6;
        for (std::size_t i = 0; ok && i < colon; ++i) {
            int d = hexDigit(line[i]);
            if (d < 0) ok = false;
            else cp = cp * 16 + static_cast<char32_t>(d);
        }
        if (!ok || !wanted.count(cp)) continue;
        std::string bits = line.substr(colon + 1);
        while (!bits.empty() && (bits.back() == '\r' || bits.back() == ' ')) bits.pop_back();
        std::vector<int> digits;
        for (char c : bits) {
            int d = hexDigit(c);
            if (d < 0) fail(path + ":" + std::to_string(lineNo) + ": bad hex digit");
            digits.push_back(d);
        }
        Glyph16 g{};
        if (digits.size() == 32) {
            for (int r = 0; r < 16; ++r) g[r] = static_cast<std::uint8_t>(digits[2 * r] * 16 + digits[2 * r + 1]);
        } else if (digits.size() == 64) {
            for (int r = 0; r < 16; ++r) {
                unsigned wide = 0;
                for (int k = 0; k < 4; ++k) wide = wide * 16 + static_cast<unsigned>(digits[4 * r + k]);
                std::uint8_t narrow = 0;
                for (int c = 0; c < 8; ++c) {
                    bool on = (wide >> (15 - 2 * c)) & 3u;
                    if (on) narrow |= static_cast<std::uint8_t>(0x80 >> c);
                }
                g[r] = narrow;
            }
        } else {
            fail(path + ":" + std::to_string(lineNo) + ": unexpected glyph size");
        }
        glyphs[cp] = g;
    }
    return glyphs;
}

std::uint32_t le32(const std::vector<std::uint8_t>& d, std::size_t at) {
    return static_cast<std::uint32_t>(d[at]) | static_cast<std::uint32_t>(d[at + 1]) << 8 |
           static_cast<std::uint32_t>(d[at + 2]) << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

// The glyphs of a PSF2 font by code point (first glyph listed for a code
// point wins), each as its first 8 rows with the left 8 columns.
std::map<char32_t, Glyph8> readPsf2(const std::string& path) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) fail("cannot open console font " + path + " (Debian package fonts-spleen)");
    std::vector<std::uint8_t> data;
    std::uint8_t buf[4096];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) data.insert(data.end(), buf, buf + n);
    bool readError = n < 0;
    gzclose(f);
    if (readError) fail("cannot read console font " + path);
    if (data.size() < 32 || le32(data, 0) != 0x864AB572u) fail(path + " is not a PSF2 font");
    std::uint32_t headerSize = le32(data, 8), flags = le32(data, 12), count = le32(data, 16);
    std::uint32_t charSize = le32(data, 20), height = le32(data, 24), width = le32(data, 28);
    std::uint32_t rowBytes = (width + 7) / 8;
    if (rowBytes == 0 || height == 0 || charSize < rowBytes * height) fail(path + ": bad glyph geometry");
    std::size_t table = static_cast<std::size_t>(headerSize) + static_cast<std::size_t>(count) * charSize;
    if (table > data.size()) fail(path + ": truncated glyph data");
    if (!(flags & 1)) fail(path + " has no Unicode table");

    std::map<char32_t, Glyph8> glyphs;
    std::size_t p = table;
    for (std::uint32_t index = 0; index < count && p < data.size(); ++index) {
        Glyph8 g{};
        const std::uint8_t* src = data.data() + headerSize + static_cast<std::size_t>(index) * charSize;
        for (std::uint32_t r = 0; r < 8 && r < height; ++r) g[r] = src[r * rowBytes];
        bool inSequence = false;
        while (p < data.size() && data[p] != 0xFF) {
            std::uint8_t b = data[p];
            if (b == 0xFE) {  // combining sequences follow: not single code points
                inSequence = true;
                ++p;
                continue;
            }
            int extra = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
            if (extra < 0 || p + static_cast<std::size_t>(extra) >= data.size()) fail(path + ": bad Unicode table");
            char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
            for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (data[p + static_cast<std::size_t>(k)] & 0x3F);
            p += static_cast<std::size_t>(extra) + 1;
            if (!inSequence) glyphs.emplace(cp, g);
        }
        ++p;  // the 0xFF ending this glyph's entry
    }
    return glyphs;
}

void writeTable(std::ostream& out, const char* name, const std::vector<std::vector<std::uint8_t>>& glyphs) {
    std::size_t rows = glyphs[0].size();
    out << "const std::uint8_t " << name << "[256][" << rows << "] = {\n";
    for (int code = 0; code < 256; ++code) {
        out << "    {";
        for (std::size_t r = 0; r < rows; ++r) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", glyphs[static_cast<std::size_t>(code)][r]);
            out << (r ? ", " : "") << hex;
        }
        out << "},  // " << code << "\n";
    }
    out << "};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) fail("usage: platform_fontgen UNIFONT_HEX SPLEEN_PSF_GZ OUTPUT_CPP");
    std::set<char32_t> wanted;
    for (int code = 0; code < 256; ++code) wanted.insert(plat::cp437ToUnicode(static_cast<std::uint8_t>(code)));

    auto unifont = readUnifont(argv[1], wanted);
    auto spleen = readPsf2(argv[2]);

    std::vector<std::vector<std::uint8_t>> font16(256, std::vector<std::uint8_t>(16, 0));
    std::vector<std::vector<std::uint8_t>> font8(256, std::vector<std::uint8_t>(8, 0));
    std::vector<int> squeezed;
    for (int code = 0; code < 256; ++code) {
        if (isBlankCode(code)) continue;
        char32_t cp = plat::cp437ToUnicode(static_cast<std::uint8_t>(code));
        auto u = unifont.find(cp);
        if (u == unifont.end()) {
            char msg[64];
            std::snprintf(msg, sizeof msg, "Unifont has no glyph for U+%04X (code %d)", static_cast<unsigned>(cp), code);
            fail(msg);
        }
        for (int r = 0; r < 16; ++r) font16[static_cast<std::size_t>(code)][static_cast<std::size_t>(r)] = u->second[r];
        // Spleen lists many code points it leaves blank (most of Latin-1):
        // those take the squeezed glyph too.
        auto s = spleen.find(cp);
        bool drawn = false;
        if (s != spleen.end())
            for (std::uint8_t row : s->second) drawn = drawn || row != 0;
        if (drawn) {
            for (int r = 0; r < 8; ++r) font8[static_cast<std::size_t>(code)][static_cast<std::size_t>(r)] = s->second[r];
        } else {
            squeezed.push_back(code);
            for (int r = 0; r < 8; ++r)
                font8[static_cast<std::size_t>(code)][static_cast<std::size_t>(r)] =
                    static_cast<std::uint8_t>(u->second[2 * r] | u->second[2 * r + 1]);
        }
    }

    std::ostringstream out;
    out << "// Generated by platform_fontgen from " << argv[1] << " and " << argv[2] << ". Do not edit.\n";
    out << "// 8x8 glyphs squeezed from the 8x16 font (no 5x8 glyph):";
    for (int code : squeezed) out << " " << code;
    out << "\n#include \"platform/fonts.h\"\n\nnamespace plat {\nnamespace {\n\n";
    writeTable(out, "kGlyphs8x8", font8);
    writeTable(out, "kGlyphs8x16", font16);
    out << "}  // namespace\n\n";
    out << "const std::uint8_t* glyph8x8(std::uint8_t code) { return kGlyphs8x8[code]; }\n";
    out << "const std::uint8_t* glyph8x16(std::uint8_t code) { return kGlyphs8x16[code]; }\n\n";
    out << "}  // namespace plat\n";

    std::ofstream file(argv[3], std::ios::binary | std::ios::trunc);
    if (!file || !(file << out.str()) || !file.flush()) fail(std::string("cannot write ") + argv[3]);
    return 0;
}
