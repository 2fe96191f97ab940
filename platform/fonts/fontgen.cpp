// Build-time generator of the platform's bitmap fonts.
//
//   platform_fontgen UNIFONT_HEX PSF_FONT... OUTPUT_CPP
//
// Writes a C++ source implementing platform/fonts/fonts.h for the 256 CP437 codes:
// the 8x8 graphics font from the 8-row PSF fonts and the 8x16 console font
// from the 16-row ones (gzip-compressed or plain, PSF1 or PSF2, each with a
// Unicode table), earlier files first. Codes the 8-row fonts lack take the
// glyph of the 8x16 font mapped onto 8 rows, and codes the 16-row fonts lack
// the GNU Unifont glyph (hex file). See font_build.h for the rules.
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/console/cp437.h"
#include "platform/fonts/font_build.h"

namespace {

std::vector<std::uint8_t> readGzip(const std::string& path) {
    gzFile f = gzopen(path.c_str(), "rb");  // reads uncompressed files as they are
    if (!f) throw fontgen::FontError("cannot open " + path);
    std::vector<std::uint8_t> data;
    std::uint8_t buf[4096];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) data.insert(data.end(), buf, buf + n);
    const bool readError = n < 0;
    gzclose(f);
    if (readError) throw fontgen::FontError("cannot read " + path);
    return data;
}

int run(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: platform_fontgen UNIFONT_HEX PSF_FONT... OUTPUT_CPP\n";
        return 2;
    }
    std::set<char32_t> wanted;
    for (int code = 0; code < 256; ++code) wanted.insert(plat::cp437ToUnicode(static_cast<std::uint8_t>(code)));
    std::ifstream hex(argv[1]);
    if (!hex) throw fontgen::FontError(std::string("cannot open ") + argv[1] + " (Debian package unifont)");
    const auto unifont = fontgen::parseUnifontHex(hex, argv[1], wanted);

    std::vector<fontgen::PsfFont> rows8, rows16;
    std::string sources = argv[1];
    for (int i = 2; i < argc - 1; ++i) {
        auto font = fontgen::parsePsf(readGzip(argv[i]), argv[i]);
        if (font.height == 8) {
            rows8.push_back(std::move(font));
        } else if (font.height == 16) {
            rows16.push_back(std::move(font));
        } else {
            throw fontgen::FontError(std::string(argv[i]) + ": glyphs are " + std::to_string(font.height) +
                                     " rows high, not 8 or 16");
        }
        sources += std::string(" ") + argv[i];
    }
    // The 8x16 font fills its gaps from Unifont, the 8x8 font from the 8x16
    // font. The 8-row VGA files of console-setup list the Greek letters under
    // other glyphs (U+0393 is drawn as a box-drawing tee, U+03C0 as three
    // bars), so the Greek codes of the 8x8 font come from the 8x16 font too.
    std::set<char32_t> greek;
    for (char32_t cp = 0x0370; cp <= 0x03FF; ++cp) greek.insert(cp);
    const auto font16 = fontgen::buildFont(16, rows16, fontgen::unifontTable(unifont));
    const auto font8 = fontgen::buildFont(8, rows8, font16.glyphs, greek);

    const std::string out = argv[argc - 1];
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    if (!file || !(file << fontgen::generateSource(font8, font16, sources)) || !file.flush()) {
        file.close();
        std::remove(out.c_str());  // no half-written source for the next build to pick up
        throw fontgen::FontError("cannot write " + out);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "platform_fontgen: " << e.what() << "\n";
        return 1;
    }
}
