/*
 * Boils a screen down to a mode letter and one hash per horizontal band, then compares two such
 * strings band by band. Making and comparing share the same band boundaries, so a differing hash
 * can be reported as a range of lines or rows. Changing the hash, the band count or the order of
 * the bytes makes digests already stored stop matching.
 */
#include "platform/session/screen_digest.h"

#include <cstdint>

namespace plat {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// FNV-1a over the bytes, folded to 16 bits.
class BandHash {
public:
    void add(std::uint8_t byte) {
        hash_ ^= byte;
        hash_ *= 16777619u;
    }
    std::uint16_t value() const { return static_cast<std::uint16_t>((hash_ >> 16) ^ (hash_ & 0xFFFFu)); }

private:
    std::uint32_t hash_ = 2166136261u;
};

// Leading zeros are kept (0x0A3F gives "0a3f"), because the comparison finds each band at a fixed
// offset.
void appendHex16(std::string& out, std::uint16_t v) {
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(v >> shift) & 0xF]);
}

// The first and one past the last line (graphics) or row (text, from 0) of a band.
int bandStart(bool graphics, int band) { return band * (graphics ? kScreenHeight : kTextRows) / kDigestBands; }

}  // namespace

std::string screenDigest(const Screen& screen) {
    const bool graphics = screen.mode == DisplayMode::Graphics;
    std::string out(1, graphics ? 'g' : 't');
    for (int band = 0; band < kDigestBands; ++band) {
        BandHash hash;
        for (int line = bandStart(graphics, band); line < bandStart(graphics, band + 1); ++line) {
            if (graphics) {
                for (int x = 0; x < kScreenWidth; ++x) hash.add(screen.graphics.at(x, line));
            } else {
                for (int column = 1; column <= kTextColumns; ++column) {
                    const TextCell& cell = screen.text.at(column, line + 1);
                    hash.add(cell.code);
                    // The attribute counts too, so a change of colour alone alters the hash.
                    hash.add(cell.attribute);
                }
            }
        }
        appendHex16(out, hash.value());
    }
    return out;
}

bool isScreenDigest(const std::string& digest) {
    if (digest.size() != 1 + 4 * kDigestBands || (digest[0] != 'g' && digest[0] != 't')) return false;
    for (std::size_t i = 1; i < digest.size(); ++i) {
        const char c = digest[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::string digestDifference(const std::string& shown, const std::string& expected) {
    // Equal strings return here before the format check, even when neither is a digest.
    if (shown == expected) return "";
    if (!isScreenDigest(shown) || !isScreenDigest(expected)) return "the screens cannot be compared";
    if (shown[0] != expected[0]) {
        return shown[0] == 'g' ? "the graphics screen rather than text" : "the text screen rather than graphics";
    }
    const bool graphics = shown[0] == 'g';
    std::string out;
    int band = 0;
    while (band < kDigestBands) {
        auto same = [&](int b) { return shown.compare(1 + 4 * b, 4, expected, 1 + 4 * b, 4) == 0; };
        if (same(band)) {
            ++band;
            continue;
        }
        // Neighbouring differing bands merge into one range: bands 1 and 2 of 60 lines give 60 to
        // 180 - 1, "60-179".
        int last = band;
        while (last + 1 < kDigestBands && !same(last + 1)) ++last;
        // Lines from 0, rows from 1, as each is counted on its screen.
        const int first = bandStart(graphics, band) + (graphics ? 0 : 1);
        const int end = bandStart(graphics, last + 1) - 1 + (graphics ? 0 : 1);
        if (!out.empty()) out += ", ";
        out += std::to_string(first) + "-" + std::to_string(end);
        band = last + 1;
    }
    return (graphics ? "lines " : "rows ") + out + " differ";
}

}  // namespace plat
