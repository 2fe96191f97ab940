#include "platform/fonts/font_build.h"

#include <cstdio>
#include <sstream>

#include "platform/console/cp437.h"

namespace fontgen {
namespace {

[[noreturn]] void fail(const std::string& name, const std::string& what) { throw FontError(name + ": " + what); }

std::uint32_t le16(const std::vector<std::uint8_t>& d, std::size_t at) {
    return static_cast<std::uint32_t>(d[at]) | static_cast<std::uint32_t>(d[at + 1]) << 8;
}

std::uint32_t le32(const std::vector<std::uint8_t>& d, std::size_t at) { return le16(d, at) | le16(d, at + 2) << 16; }

// Copies `count` glyphs of `height` rows, `rowBytes` bytes a row, from `at`.
void readGlyphs(PsfFont& font, const std::vector<std::uint8_t>& data, std::size_t at, std::size_t count,
                std::size_t rowBytes, std::size_t charSize) {
    font.glyphs.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* src = data.data() + at + i * charSize;
        auto& g = font.glyphs[i];
        g.resize(static_cast<std::size_t>(font.height));
        for (std::size_t r = 0; r < g.size(); ++r) g[r] = src[r * rowBytes];
    }
}

// PSF1: 16-bit code points, 0xFFFE starts the sequences of a glyph, 0xFFFF ends its entry.
void readTable1(PsfFont& font, const std::vector<std::uint8_t>& data, std::size_t p) {
    for (std::size_t index = 0; index < font.glyphs.size(); ++index) {
        bool inSequence = false;
        for (;;) {
            if (p + 2 > data.size()) fail(font.name, "truncated Unicode table");
            const std::uint32_t v = le16(data, p);
            p += 2;
            if (v == 0xFFFF) break;
            if (v == 0xFFFE) inSequence = true;
            else if (!inSequence) font.glyphOf.emplace(static_cast<char32_t>(v), index);
        }
    }
}

// PSF2: UTF-8 code points, 0xFE starts the sequences of a glyph, 0xFF ends its entry.
void readTable2(PsfFont& font, const std::vector<std::uint8_t>& data, std::size_t p) {
    for (std::size_t index = 0; index < font.glyphs.size(); ++index) {
        bool inSequence = false;
        for (;;) {
            if (p >= data.size()) fail(font.name, "truncated Unicode table");
            const std::uint8_t b = data[p];
            if (b == 0xFF) {
                ++p;
                break;
            }
            if (b == 0xFE) {
                inSequence = true;
                ++p;
                continue;
            }
            const int extra = b < 0x80 ? 0 : b >= 0xF8 ? -1 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
            if (extra < 0) fail(font.name, "bad UTF-8 in the Unicode table");
            if (p + static_cast<std::size_t>(extra) >= data.size()) fail(font.name, "truncated Unicode table");
            char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
            for (int k = 1; k <= extra; ++k) {
                const std::uint8_t c = data[p + static_cast<std::size_t>(k)];
                if ((c & 0xC0) != 0x80) fail(font.name, "bad UTF-8 in the Unicode table");
                cp = (cp << 6) | (c & 0x3F);
            }
            p += static_cast<std::size_t>(extra) + 1;
            if (!inSequence) font.glyphOf.emplace(cp, index);
        }
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool isBlankCode(int code) { return code == 0 || code == 32 || code == 255; }

// Code points under which a font may draw a code: its own first, then the
// usual stand-ins for the CP437 pointers, which fonts often list only as the
// geometric-shapes triangles.
std::vector<char32_t> codePointsOf(int code) {
    std::vector<char32_t> cps{plat::cp437ToUnicode(static_cast<std::uint8_t>(code))};
    if (code == 16) cps.insert(cps.end(), {0x25B6, 0x25B8});  // ► : ▶ ▸
    if (code == 17) cps.insert(cps.end(), {0x25C0, 0x25C2});  // ◄ : ◀ ◂
    return cps;
}

bool drawn(const std::vector<std::uint8_t>& glyph) {
    for (std::uint8_t row : glyph)
        if (row) return true;
    return false;
}

// An 8-row version of a 16-row glyph, row by row as the VGA fonts' two
// sizes relate: the body on rows 2-11 of 16 stands on rows 0-6 of 8 (every
// other pair of rows OR-ed into one, which keeps lines that were two rows
// apart distinct), the descender rows 12-15 fall on row 7, and anything on
// rows 0-1 joins row 0.
std::vector<std::uint8_t> fitTo8Rows(const std::vector<std::uint8_t>& g) {
    static constexpr int kFirst[9] = {0, 3, 5, 6, 8, 9, 11, 12, 16};  // 16-row rows of each 8-row row
    std::vector<std::uint8_t> out(8, 0);
    for (std::size_t r = 0; r < 8; ++r)
        for (int from = kFirst[r]; from < kFirst[r + 1]; ++from) out[r] |= g[static_cast<std::size_t>(from)];
    return out;
}

}  // namespace

PsfFont parsePsf(const std::vector<std::uint8_t>& data, const std::string& name) {
    PsfFont font;
    font.name = name;
    if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04) {
        const std::uint8_t mode = data[2];
        const std::size_t height = data[3];
        const std::size_t count = (mode & 0x01) ? 512 : 256;
        if (height == 0) fail(name, "bad glyph geometry");
        if (!(mode & 0x06)) fail(name, "has no Unicode table");
        if (data.size() < 4 + count * height) fail(name, "truncated glyph data");
        font.width = 8;
        font.height = static_cast<int>(height);
        readGlyphs(font, data, 4, count, 1, height);
        readTable1(font, data, 4 + count * height);
        return font;
    }
    if (data.size() >= 4 && le32(data, 0) == 0x864AB572u) {
        if (data.size() < 32) fail(name, "truncated header");
        const std::uint32_t headerSize = le32(data, 8), flags = le32(data, 12), count = le32(data, 16);
        const std::uint32_t charSize = le32(data, 20), height = le32(data, 24), width = le32(data, 28);
        const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) + 7) / 8;
        if (width == 0 || height == 0 || height > 1024 || charSize < rowBytes * height)
            fail(name, "bad glyph geometry");
        if (headerSize < 32) fail(name, "bad header size");
        if (!(flags & 1)) fail(name, "has no Unicode table");
        const std::uint64_t table = headerSize + static_cast<std::uint64_t>(count) * charSize;
        if (table > data.size()) fail(name, "truncated glyph data");
        font.width = static_cast<int>(width);
        font.height = static_cast<int>(height);
        readGlyphs(font, data, headerSize, count, static_cast<std::size_t>(rowBytes), charSize);
        readTable2(font, data, static_cast<std::size_t>(table));
        return font;
    }
    fail(name, "is not a PSF font");
}

std::map<char32_t, Glyph16> parseUnifontHex(std::istream& in, const std::string& name,
                                            const std::set<char32_t>& wanted) {
    std::map<char32_t, Glyph16> glyphs;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const auto where = [&] { return name + ":" + std::to_string(lineNo); };
        const auto colon = line.find(':');
        if (colon == std::string::npos || colon == 0) continue;
        char32_t cp = 0;
        bool ok = colon <= 6;
        for (std::size_t i = 0; ok && i < colon; ++i) {
            const int d = hexDigit(line[i]);
            if (d < 0) ok = false;
            else cp = cp * 16 + static_cast<char32_t>(d);
        }
        if (!ok || !wanted.count(cp)) continue;
        std::string bits = line.substr(colon + 1);
        while (!bits.empty() && (bits.back() == '\r' || bits.back() == ' ')) bits.pop_back();
        std::vector<int> digits;
        for (char c : bits) {
            const int d = hexDigit(c);
            if (d < 0) throw FontError(where() + ": bad hex digit");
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
                for (int c = 0; c < 8; ++c)
                    if ((wide >> (14 - 2 * c)) & 3u) narrow |= static_cast<std::uint8_t>(0x80 >> c);
                g[r] = narrow;
            }
        } else {
            throw FontError(where() + ": unexpected glyph size");
        }
        glyphs[cp] = g;
    }
    return glyphs;
}

std::vector<std::vector<std::uint8_t>> unifontTable(const std::map<char32_t, Glyph16>& unifont) {
    std::vector<std::vector<std::uint8_t>> table(256, std::vector<std::uint8_t>(16, 0));
    for (int code = 0; code < 256; ++code) {
        if (isBlankCode(code)) continue;
        const char32_t cp = plat::cp437ToUnicode(static_cast<std::uint8_t>(code));
        auto u = unifont.find(cp);
        if (u == unifont.end()) {
            char msg[96];
            std::snprintf(msg, sizeof msg, "Unifont has no glyph for U+%04X (code %d)", static_cast<unsigned>(cp),
                          code);
            throw FontError(msg);
        }
        table[static_cast<std::size_t>(code)].assign(u->second.begin(), u->second.end());
    }
    return table;
}

BuiltFont buildFont(int rows, const std::vector<PsfFont>& fonts,
                    const std::vector<std::vector<std::uint8_t>>& fallback16, const std::set<char32_t>& distrusted) {
    BuiltFont out;
    out.rows = rows;
    out.glyphs.assign(256, std::vector<std::uint8_t>(static_cast<std::size_t>(rows), 0));
    for (const PsfFont& f : fonts) {
        if (f.width != 8 || f.height != rows) {
            fail(f.name,
                 "is " + std::to_string(f.width) + "x" + std::to_string(f.height) + ", not 8x" + std::to_string(rows));
        }
    }
    if (fallback16.size() != 256)
        throw FontError("fallback font has " + std::to_string(fallback16.size()) + " glyphs, not 256");

    // For each font, the glyph it gives each code; codes sharing a glyph lose it.
    std::vector<std::vector<const std::vector<std::uint8_t>*>> offered;
    for (const PsfFont& f : fonts) {
        std::vector<long> indexOf(256, -1);
        std::map<std::size_t, int> users;
        for (int code = 0; code < 256; ++code) {
            if (isBlankCode(code)) continue;
            for (char32_t cp : codePointsOf(code)) {
                if (distrusted.count(cp)) break;
                auto it = f.glyphOf.find(cp);
                if (it == f.glyphOf.end()) continue;
                indexOf[static_cast<std::size_t>(code)] = static_cast<long>(it->second);
                ++users[it->second];
                break;
            }
        }
        std::vector<const std::vector<std::uint8_t>*> byCode(256, nullptr);
        for (int code = 0; code < 256; ++code) {
            const long i = indexOf[static_cast<std::size_t>(code)];
            if (i < 0 || users[static_cast<std::size_t>(i)] > 1) continue;
            const auto& g = f.glyphs[static_cast<std::size_t>(i)];
            if (drawn(g)) byCode[static_cast<std::size_t>(code)] = &g;
        }
        offered.push_back(std::move(byCode));
    }

    for (int code = 0; code < 256; ++code) {
        if (isBlankCode(code)) continue;
        auto& dst = out.glyphs[static_cast<std::size_t>(code)];
        const std::vector<std::uint8_t>* chosen = nullptr;
        for (const auto& byCode : offered)
            if ((chosen = byCode[static_cast<std::size_t>(code)])) break;
        if (chosen) {
            dst = *chosen;
            ++out.fromPsf;
            continue;
        }
        const auto& src = fallback16[static_cast<std::size_t>(code)];
        if (src.size() != 16) throw FontError("fallback glyph of code " + std::to_string(code) + " is not 16 rows");
        out.fromFallback.push_back(code);
        if (rows == 16) {
            dst = src;
        } else {
            dst = fitTo8Rows(src);
        }
    }
    return out;
}

namespace {

void writeTable(std::ostream& out, const char* name, const BuiltFont& font) {
    out << "const std::uint8_t " << name << "[256][" << font.rows << "] = {\n";
    for (int code = 0; code < 256; ++code) {
        out << "    {";
        const auto& g = font.glyphs[static_cast<std::size_t>(code)];
        for (std::size_t r = 0; r < g.size(); ++r) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", g[r]);
            out << (r ? ", " : "") << hex;
        }
        out << "},  // " << code << "\n";
    }
    out << "};\n\n";
}

void writeSummary(std::ostream& out, const char* name, const BuiltFont& font, const char* fallback) {
    out << "// " << name << ": " << font.fromPsf << " codes from its console fonts, " << font.fromFallback.size()
        << " from " << fallback;
    for (int code : font.fromFallback) out << " " << code;
    out << "; codes 0, 32 and 255 blank.\n";
}

}  // namespace

std::string generateSource(const BuiltFont& font8, const BuiltFont& font16, const std::string& sources) {
    std::ostringstream out;
    out << "// Generated by platform_fontgen from " << sources << ". Do not edit.\n";
    writeSummary(out, "8x8", font8, "the 8x16 font");
    writeSummary(out, "8x16", font16, "Unifont");
    out << "#include \"platform/fonts/fonts.h\"\n\nnamespace plat {\nnamespace {\n\n";
    writeTable(out, "kGlyphs8x8", font8);
    writeTable(out, "kGlyphs8x16", font16);
    out << "}  // namespace\n\n";
    out << "const std::uint8_t* glyph8x8(std::uint8_t code) { return kGlyphs8x8[code]; }\n";
    out << "const std::uint8_t* glyph8x16(std::uint8_t code) { return kGlyphs8x16[code]; }\n\n";
    out << "}  // namespace plat\n";
    return out.str();
}

}  // namespace fontgen
