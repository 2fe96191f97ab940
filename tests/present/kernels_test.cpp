// Every wide kernel this processor runs gives exactly the pixels of the
// scalar reference, on random rows of any length, at every factor.
#include "platform/present/kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/present/look.h"
#include "platform/present/nine_dots.h"
#include "platform/present/rgba_kernels.h"
#include "platform/present/scale_plan.h"
#include "platform/screen/palette.h"

namespace {

using plat::present::Kernels;

std::vector<const Kernels*> wideKernels() {
    std::vector<const Kernels*> all;
    for (const Kernels* k :
         {plat::present::ssse3Kernels(), plat::present::avx2Kernels(), plat::present::avx512Kernels()})
        if (k) all.push_back(k);
    return all;
}

class WideKernel : public testing::TestWithParam<const Kernels*> {
protected:
    const Kernels& scalar = plat::present::scalarKernels();
    const Kernels& wide = *GetParam();
    std::mt19937 rng{12345};
};

// Lengths around the 16- and 32-pixel steps and a whole row.
constexpr int kLengths[] = {0, 1, 15, 16, 17, 31, 32, 33, 63, 100, 640};

TEST_P(WideKernel, IndexRowsMatchTheReference) {
    for (int k : {1, 2, 3, 4, 7, 16, 17}) {
        for (int n : kLengths) {
            // Every byte value: the high bits must not leak into the colour.
            std::vector<std::uint8_t> src(static_cast<std::size_t>(n) + 1);
            for (auto& b : src) b = static_cast<std::uint8_t>(rng());
            // An odd start, as a changed span starts anywhere.
            const std::uint8_t* from = src.data() + 1;
            std::vector<std::uint32_t> want(static_cast<std::size_t>(n * k) + 1, 0xDEADBEEF), got = want;
            scalar.indexRow(from, n, k, want.data());
            wide.indexRow(from, n, k, got.data());
            ASSERT_EQ(got, want) << wide.name << " k " << k << " n " << n;
        }
    }
}

TEST_P(WideKernel, TextRowsMatchTheReferenceInBothBlinkPhases) {
    std::vector<plat::TextCell> cells(80);
    for (int round = 0; round < 20; ++round) {
        for (auto& c : cells) c = {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())};
        const int n = round == 0 ? 1 : round == 1 ? 7 : 80;
        const int cursor = static_cast<int>(rng() % 90) - 5;  // sometimes outside the cells
        for (int k : {1, 2, 3}) {
            for (bool blink : {true, false}) {
                for (int line = 0; line < 16; ++line) {
                    std::vector<std::uint32_t> want(static_cast<std::size_t>(n * 8 * k) + 1, 0xDEADBEEF), got = want;
                    scalar.textRow(cells.data(), n, line, blink, cursor, k, want.data());
                    wide.textRow(cells.data(), n, line, blink, cursor, k, got.data());
                    ASSERT_EQ(got, want) << wide.name << " k " << k << " line " << line << " blink " << blink
                                         << " cursor " << cursor;
                }
            }
        }
    }
}

// A text row's lines drawn at once, into rows of a wider picture (the
// padding between them untouched), as textRow draws each line.
TEST_P(WideKernel, TextLinesMatchTheReferenceLineByLine) {
    std::vector<plat::TextCell> cells(80);
    for (int round = 0; round < 6; ++round) {
        for (auto& c : cells) c = {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())};
        const int n = round == 0 ? 1 : round == 1 ? 13 : 80;
        const int cursor = static_cast<int>(rng() % 90) - 5;
        for (int k : {1, 2, 3, 5}) {
            for (bool blink : {true, false}) {
                for (auto [line0, lines] : {std::pair{0, 16}, std::pair{5, 11}, std::pair{14, 2}}) {
                    const int width = n * 8 * k, pitch = width + 7;
                    std::vector<std::uint32_t> want(static_cast<std::size_t>(pitch * lines), 0xDEADBEEF), got = want;
                    for (int r = 0; r < lines; ++r)
                        scalar.textRow(cells.data(), n, line0 + r, blink, cursor, k, want.data() + r * pitch);
                    wide.textLines(cells.data(), n, line0, lines, blink, cursor, k, got.data(), pitch);
                    ASSERT_EQ(got, want) << wide.name << " k " << k << " lines " << line0 << "+" << lines << " blink "
                                         << blink << " cursor " << cursor;
                }
            }
        }
    }
}

TEST_P(WideKernel, BlendsMatchTheReference) {
    for (int weight : {0, 1, 85, 128, 171, 255, 256}) {
        for (int n : kLengths) {
            std::vector<std::uint32_t> a(static_cast<std::size_t>(n)), b(a.size());
            for (std::size_t i = 0; i < a.size(); ++i) {
                a[i] = rng() & 0xFFFFFF;
                b[i] = rng() & 0xFFFFFF;
            }
            std::vector<std::uint32_t> want(a.size() + 1, 0xDEADBEEF), got = want;
            scalar.blendRow(a.data(), b.data(), n, weight, want.data());
            wide.blendRow(a.data(), b.data(), n, weight, got.data());
            ASSERT_EQ(got, want) << wide.name << " weight " << weight << " n " << n;
        }
    }
}

// Text reduced across by cells, into rows anywhere (here out of order, with
// padding between them that must stay untouched), at every width a cell
// may take: the wide set's fast paths for eight and nine pixels and the
// other widths.
TEST_P(WideKernel, TextMixLinesMatchTheReference) {
    std::vector<plat::TextCell> cells(80);
    for (int round = 0; round < 6; ++round) {
        for (auto& c : cells) c = {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())};
        if (round == 2) cells[5].code = 0xC4;  // line drawing: the ninth dot repeats the eighth
        const int n = round == 0 ? 1 : round == 1 ? 13 : 80;
        const int cursor = round == 3 ? 5 : static_cast<int>(rng() % 90) - 5;
        for (int pixels : {9, 8, 7, 5, 1}) {
            const plat::present::CellShares shares = plat::present::cellShares(pixels);
            for (bool blink : {true, false}) {
                for (auto [line0, lines] : {std::pair{0, 16}, std::pair{5, 11}, std::pair{14, 2}}) {
                    const int width = n * pixels, pitch = width + 5;
                    std::vector<std::uint32_t> want(static_cast<std::size_t>(pitch * lines), 0xDEADBEEF), got = want;
                    auto rowsOf = [pitch, count = lines](std::vector<std::uint32_t>& buffer) {
                        std::vector<std::uint32_t*> rows(static_cast<std::size_t>(count));
                        for (int r = 0; r < count; ++r)
                            rows[static_cast<std::size_t>(r)] = buffer.data() + (count - 1 - r) * pitch;
                        return rows;
                    };
                    const auto wantRows = rowsOf(want), gotRows = rowsOf(got);
                    scalar.textMixLines(cells.data(), n, line0, lines, blink, cursor, shares, wantRows.data());
                    wide.textMixLines(cells.data(), n, line0, lines, blink, cursor, shares, gotRows.data());
                    ASSERT_EQ(got, want) << wide.name << " pixels " << pixels << " n " << n << " lines " << line0 << "+"
                                         << lines << " blink " << blink << " cursor " << cursor;
                }
            }
        }
    }
}

// The cells of a text row enlarged across by a cell-blend plan, as the
// window's plans make them (whole runs of eight a cell and others) and one
// with every dot pair: the wide set draws the reference's pixels, and the
// reference draws what resampling the nine-dot lines gives.
TEST_P(WideKernel, TextBlendLinesMatchTheReferenceAndTheResampledNineDots) {
    auto planFor = [](int pixels) {
        // A cell of nine dots to `pixels` outputs, as a window's plan for 80 cells would.
        const plat::present::AxisPlan a = plat::present::planAxis(720, 80 * pixels);
        return plat::present::cellBlend(a.firstSourceOf.data(), a.secondSourceOf.data(), a.weight.data(), pixels);
    };
    std::vector<plat::present::CellBlend> plans{planFor(16), planFor(24), planFor(10), planFor(13)};
    {
        std::vector<int> first(16), second(16);
        std::vector<std::uint16_t> weight(16);
        for (int i = 0; i < 16; ++i) {
            first[static_cast<std::size_t>(i)] = static_cast<int>(rng() % 9);
            second[static_cast<std::size_t>(i)] = static_cast<int>(rng() % 9);
            weight[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(i == 0 ? 0 : i == 1 ? 256 : rng() % 257);
        }
        plans.push_back(plat::present::cellBlend(first.data(), second.data(), weight.data(), 16));
    }
    std::vector<plat::TextCell> cells(80);
    for (int round = 0; round < 4; ++round) {
        for (auto& c : cells) c = {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())};
        cells[2].code = 0xCD;  // line drawing
        const int n = round == 0 ? 1 : round == 1 ? 7 : 80;
        const int cursor = round == 2 ? 2 : static_cast<int>(rng() % 90) - 5;
        for (const auto& plan : plans) {
            const int q = plan.pixels;
            for (bool blink : {true, false}) {
                for (auto [line0, lines] : {std::pair{0, 16}, std::pair{13, 3}}) {
                    const int width = n * q, pitch = width + 3;
                    std::vector<std::uint32_t> want(static_cast<std::size_t>(pitch * lines), 0xDEADBEEF), got = want;
                    std::vector<std::uint32_t*> wantRows(static_cast<std::size_t>(lines)), gotRows = wantRows;
                    for (int r = 0; r < lines; ++r) {
                        wantRows[static_cast<std::size_t>(r)] = want.data() + r * pitch;
                        gotRows[static_cast<std::size_t>(r)] = got.data() + r * pitch;
                    }
                    scalar.textBlendLines(cells.data(), n, line0, lines, blink, cursor, plan, wantRows.data());
                    wide.textBlendLines(cells.data(), n, line0, lines, blink, cursor, plan, gotRows.data());
                    ASSERT_EQ(got, want) << wide.name << " pixels " << q << " n " << n << " blink " << blink;
                    // The nine-dot lines resampled cell by cell.
                    std::vector<int> first(static_cast<std::size_t>(width)), second(first.size());
                    std::vector<std::uint16_t> weight(first.size());
                    for (int i = 0; i < width; ++i) {
                        const auto at = static_cast<std::size_t>(i), j = static_cast<std::size_t>(i % q);
                        first[at] = i / q * 9 + plan.first[j];
                        second[at] = i / q * 9 + plan.second[j];
                        weight[at] = plan.weight[j];
                    }
                    for (int r = 0; r < lines; ++r) {
                        std::vector<std::uint32_t> eight(static_cast<std::size_t>(n) * 8),
                            nine(static_cast<std::size_t>(n) * 9);
                        scalar.textRow(cells.data(), n, line0 + r, blink, cursor, 1, eight.data());
                        plat::present::widenToNineDots(eight.data(), cells.data(), n, line0 + r, cursor, 1,
                                                       nine.data());
                        std::vector<std::uint32_t> resampled(static_cast<std::size_t>(width));
                        scalar.resampleRow(nine.data(), n * 9, first.data(), second.data(), weight.data(), width,
                                           resampled.data());
                        ASSERT_TRUE(std::equal(resampled.begin(), resampled.end(), want.begin() + r * pitch))
                            << "pixels " << q << " line " << line0 + r << " blink " << blink;
                    }
                }
            }
        }
    }
}

// The softened cell step against the softened step over the nine-dot line
// with its neighbours, for plans reading two neighbouring dots in any way
// (across the cell's edges too), with and without neighbour cells.
TEST_P(WideKernel, TextSoftBlendLinesMatchTheSoftenedStepOverTheNineDots) {
    // Anywhere in the cell, or as a window's plan has them: only the first
    // and last pixels reading a neighbour.
    auto randomPlan = [&](int q, bool anywhere) {
        std::vector<int> rel[4];
        std::vector<std::uint16_t> weight(static_cast<std::size_t>(q));
        for (auto& v : rel) v.resize(weight.size());
        for (int i = 0; i < q; ++i) {
            const auto at = static_cast<std::size_t>(i);
            // The first and last pixels reach into the neighbours now and then.
            const int lo = i == 0       ? -1
                           : i == q - 1 ? 8
                           : anywhere   ? static_cast<int>(rng() % 10) - 1
                                        : static_cast<int>(rng() % 8);
            for (auto& v : rel) v[at] = lo + static_cast<int>(rng() % 2);
            weight[at] = static_cast<std::uint16_t>(i == 1 ? 0 : i == 2 ? 256 : rng() % 257);
        }
        return std::pair{std::vector<std::vector<int>>(rel, rel + 4), weight};
    };
    std::vector<plat::TextCell> cells(82);
    for (int round = 0; round < 7; ++round) {
        for (auto& c : cells) c = {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())};
        cells[3].code = 0xCD;  // line drawing: the ninth dot repeats the eighth
        cells[4].code = 0xDB;
        // Rows of one colour pair, as most screens have, but for a cell or two.
        if (round >= 4) {
            for (auto& c : cells) c.attribute = 0x1E;
            cells[10].attribute = 0x70;
        }
        const int n = round < 2 ? 1 + round * 6 : 80;
        const bool before = round % 2 == 1, after = round % 3 != 0;
        // The cursor in a neighbour, in a cell, or nowhere.
        const int cursor = round == 2 ? -1 : round == 3 ? n : round == 4 ? 3 : plat::present::kNoCell;
        for (const auto& [q, anywhere] : {std::pair{8, true}, std::pair{16, true}, std::pair{24, true},
                                          std::pair{12, true}, std::pair{24, false}, std::pair{32, false}}) {
            auto [rel, weight] = randomPlan(q, anywhere);
            const plat::present::SoftSteps cellSteps{
                {rel[0].data(), rel[2].data()}, {rel[1].data(), rel[3].data()}, weight.data()};
            const plat::present::SoftCellBlend plan = plat::present::softCellBlend(cellSteps, q);
            ASSERT_EQ(plan.pixels, q);
            const int width = n * q;
            std::vector<int> pixel[2], towards[2];
            std::vector<std::uint16_t> weights(static_cast<std::size_t>(width));
            for (int j = 0; j < 2; ++j) {
                pixel[j].resize(weights.size());
                towards[j].resize(weights.size());
            }
            for (int i = 0; i < width; ++i) {
                const auto at = static_cast<std::size_t>(i), c = static_cast<std::size_t>(i % q);
                for (int j = 0; j < 2; ++j) {
                    pixel[j][at] = i / q * 9 + rel[static_cast<std::size_t>(2 * j)][c];
                    towards[j][at] = i / q * 9 + rel[static_cast<std::size_t>(2 * j + 1)][c];
                }
                weights[at] = weight[c];
            }
            const plat::present::SoftSteps steps{
                {pixel[0].data(), pixel[1].data()}, {towards[0].data(), towards[1].data()}, weights.data()};
            for (bool blink : {true, false}) {
                for (auto [line0, lines] : {std::pair{0, 16}, std::pair{12, 4}}) {
                    const int pitch = width + 5;
                    std::vector<std::uint32_t> want(static_cast<std::size_t>(pitch * lines), 0xDEADBEEF), got = want;
                    std::vector<std::uint32_t*> wantRows(static_cast<std::size_t>(lines)), gotRows = wantRows;
                    for (int r = 0; r < lines; ++r) {
                        wantRows[static_cast<std::size_t>(r)] = want.data() + r * pitch;
                        gotRows[static_cast<std::size_t>(r)] = got.data() + r * pitch;
                    }
                    const int edge = plat::present::kEdgeSoftening;
                    scalar.textSoftBlendLines(cells.data() + 1, n, line0, lines, blink, cursor, before, after, edge,
                                              plan, wantRows.data());
                    wide.textSoftBlendLines(cells.data() + 1, n, line0, lines, blink, cursor, before, after, edge, plan,
                                            gotRows.data());
                    ASSERT_EQ(got, want) << wide.name << " pixels " << q << " n " << n << " blink " << blink;
                    // The nine-dot line of the cells and both neighbours, softened and stepped.
                    const int all = n + 2, allCursor = cursor == plat::present::kNoCell ? -1 : cursor + 1;
                    for (int r = 0; r < lines; ++r) {
                        std::vector<std::uint32_t> eight(static_cast<std::size_t>(all) * 8),
                            nine(static_cast<std::size_t>(all) * 9 + 8);
                        scalar.textRow(cells.data(), all, line0 + r, blink, allCursor, 1, eight.data());
                        plat::present::widenToNineDots(eight.data(), cells.data(), all, line0 + r, allCursor, 1,
                                                       nine.data());
                        std::uint32_t* line = nine.data() + 9;
                        if (!before) line[-1] = line[0];
                        if (!after) line[n * 9] = line[n * 9 - 1];
                        std::vector<std::uint32_t> stepped(static_cast<std::size_t>(width));
                        scalar.softResampleRow(line, n * 9, steps, width, edge, stepped.data());
                        ASSERT_TRUE(std::equal(stepped.begin(), stepped.end(), want.begin() + r * pitch))
                            << "pixels " << q << " line " << line0 + r << " blink " << blink << " n " << n;
                    }
                }
            }
        }
    }
}

// Positions anywhere (the plain path) and as a window's scaling plan has them
// (the fast path for positions close together), up to the line's last pixel.
TEST_P(WideKernel, ResampledRowsMatchTheReference) {
    std::vector<std::uint32_t> line(1920);
    for (auto& p : line) p = rng() & 0xFFFFFF;
    auto check = [&](const std::vector<int>& first, const std::vector<int>& second,
                     const std::vector<std::uint16_t>& weight, int length, const std::string& what) {
        const int n = static_cast<int>(first.size());
        std::vector<std::uint32_t> want(first.size() + 1, 0xDEADBEEF), got = want;
        scalar.resampleRow(line.data(), length, first.data(), second.data(), weight.data(), n, want.data());
        wide.resampleRow(line.data(), length, first.data(), second.data(), weight.data(), n, got.data());
        ASSERT_EQ(got, want) << wide.name << " " << what;
    };
    for (int n : kLengths) {
        std::vector<int> first(static_cast<std::size_t>(n)), second(first.size());
        std::vector<std::uint16_t> weight(first.size());
        for (std::size_t i = 0; i < first.size(); ++i) {
            first[i] = static_cast<int>(rng() % 1279);
            second[i] = first[i] + static_cast<int>(rng() % 2);
            weight[i] = static_cast<std::uint16_t>(i % 5 == 0 ? 0 : i % 7 == 0 ? 256 : rng() % 257);
        }
        check(first, second, weight, 1280, "random positions, n " + std::to_string(n));
    }
    for (int output : {1000, 700, 333, 1279, 1500}) {
        const plat::present::AxisPlan plan = plat::present::planAxis(640, output);
        const int length = plan.source * plan.factor;
        check(plan.first, plan.second, plan.weight, length, "640 to " + std::to_string(output));
    }
}

// Both ways of blending: even weights inside 2..254 by halved byte weights,
// the others by 16-bit lanes; lengths around each vector step, as rows of a
// changed span end anywhere.
TEST_P(WideKernel, SoftenedRowsMatchTheReference) {
    for (int k : {2, 3, 4, 5, 16, 17}) {
        for (int weight : {0, 1, 48, 128, 255, 256}) {
            for (int n : kLengths) {
                std::vector<std::uint32_t> line(static_cast<std::size_t>(n));
                for (auto& p : line) p = rng() & 0xFFFFFF;
                // Runs of one colour too: a pixel beside its own colour keeps it.
                for (std::size_t i = 0; i + 1 < line.size(); i += 5) line[i + 1] = line[i];
                const std::uint32_t before = rng() & 0xFFFFFF, after = rng() & 0xFFFFFF;
                std::vector<std::uint32_t> want(static_cast<std::size_t>(n * k) + 1, 0xDEADBEEF), got = want;
                scalar.softenRow(line.data(), n, before, after, k, weight, want.data());
                wide.softenRow(line.data(), n, before, after, k, weight, got.data());
                ASSERT_EQ(got, want) << wide.name << " k " << k << " weight " << weight << " n " << n;
            }
        }
    }
}

// Colour numbers softened as their colours are (the scalar reference against
// its own conversion and softening, and every wide one against it), every
// byte value, across the chunks the wide ones convert at a time.
TEST_P(WideKernel, SoftenedColourNumbersAreTheirSoftenedColours) {
    for (int k : {2, 3, 4, 5, 16, 17}) {
        for (int weight : {0, 1, 48, 129, 256}) {
            for (int n : {1, 7, 8, 9, 33, 255, 256, 257, 262, 263, 640}) {
                std::vector<std::uint8_t> src(static_cast<std::size_t>(n));
                for (auto& b : src) b = static_cast<std::uint8_t>(rng());
                for (std::size_t i = 0; i + 1 < src.size(); i += 3) src[i + 1] = src[i];
                const auto before = static_cast<std::uint8_t>(rng()), after = static_cast<std::uint8_t>(rng());
                std::vector<std::uint32_t> colours(src.size());
                scalar.indexRow(src.data(), n, 1, colours.data());
                std::vector<std::uint32_t> want(static_cast<std::size_t>(n * k) + 1, 0xDEADBEEF), got = want,
                                                                                                  ref = want;
                scalar.softenRow(colours.data(), n, plat::kPalette[before & 15], plat::kPalette[after & 15], k, weight,
                                 want.data());
                scalar.indexSoftenRow(src.data(), n, before, after, k, weight, ref.data());
                ASSERT_EQ(ref, want) << "scalar k " << k << " weight " << weight << " n " << n;
                wide.indexSoftenRow(src.data(), n, before, after, k, weight, got.data());
                ASSERT_EQ(got, want) << wide.name << " k " << k << " weight " << weight << " n " << n;
            }
        }
    }
}

// Rows of palette colours softened by their channels' levels, as any row is.
TEST_P(WideKernel, SoftenedPaletteRowsMatchTheReference) {
    const auto colour = [&] { return plat::kPalette[rng() % 16]; };
    for (int k : {2, 3, 4, 5, 16, 17}) {
        for (int weight : {0, 1, 48, 129, 256}) {
            for (int n : {1, 7, 8, 9, 33, 255, 256, 257, 262, 263, 720}) {
                std::vector<std::uint32_t> line(static_cast<std::size_t>(n));
                for (auto& p : line) p = colour();
                for (std::size_t i = 0; i + 1 < line.size(); i += 3) line[i + 1] = line[i];
                const std::uint32_t before = colour(), after = colour();
                std::vector<std::uint32_t> want(static_cast<std::size_t>(n * k) + 1, 0xDEADBEEF), got = want;
                scalar.softenRow(line.data(), n, before, after, k, weight, want.data());
                wide.paletteSoftenRow(line.data(), n, before, after, k, weight, got.data());
                ASSERT_EQ(got, want) << wide.name << " k " << k << " weight " << weight << " n " << n;
            }
        }
    }
}

// The softened fractional step as the window's plans have it (pixels close
// together: the wide path) and with pixels far apart (the plain one), up to
// the neighbours beyond both ends.
TEST_P(WideKernel, SoftenedStepsMatchTheReference) {
    for (int length : {640, 720}) {
        std::vector<std::uint32_t> row(static_cast<std::size_t>(length) + 9);
        for (auto& p : row) p = plat::kPalette[rng() % 16];
        const std::uint32_t* line = row.data() + 1;
        auto check = [&](const std::vector<int>(&pixel)[2], const std::vector<int>(&towards)[2],
                         const std::vector<std::uint16_t>& weight, const std::string& what) {
            const int n = static_cast<int>(weight.size());
            for (int edge : {48, 77}) {
                const plat::present::SoftSteps steps{
                    {pixel[0].data(), pixel[1].data()}, {towards[0].data(), towards[1].data()}, weight.data()};
                std::vector<std::uint32_t> want(weight.size() + 1, 0xDEADBEEF), got = want;
                scalar.softResampleRow(line, length, steps, n, edge, want.data());
                wide.softResampleRow(line, length, steps, n, edge, got.data());
                ASSERT_EQ(got, want) << wide.name << " " << what << " edge " << edge;
            }
        };
        for (int output : {1000, 1280, 1600, 1920, 2000, 700}) {
            const plat::present::AxisPlan plan = plat::present::planAxis(length, output);
            std::vector<int> pixel[2], towards[2];
            for (int j = 0; j < 2; ++j) {
                for (int i = 0; i < output; ++i) {
                    const int at = (j == 0 ? plan.first : plan.second)[static_cast<std::size_t>(i)];
                    const int end = at % plan.factor;
                    pixel[j].push_back(at / plan.factor);
                    towards[j].push_back(at / plan.factor + (end == 0 ? -1 : end == plan.factor - 1 ? 1 : 0));
                }
            }
            check(pixel, towards, plan.weight, std::to_string(length) + " to " + std::to_string(output));
        }
        for (int n : kLengths) {
            std::vector<int> pixel[2], towards[2];
            std::vector<std::uint16_t> weight;
            int at = 0, next = 0;
            for (int i = 0; i < n; ++i) {
                at = std::min(length - 1, at + static_cast<int>(rng() % 3));
                next = std::max(next, std::min(length - 1, at + static_cast<int>(rng() % 2)));
                pixel[0].push_back(at);
                pixel[1].push_back(next);
                towards[0].push_back(at + static_cast<int>(rng() % 3) - 1);
                towards[1].push_back(next + static_cast<int>(rng() % 3) - 1);
                weight.push_back(static_cast<std::uint16_t>(rng() % 257));
            }
            check(pixel, towards, weight, "random steps, n " + std::to_string(n));
        }
    }
}

TEST_P(WideKernel, DimmedRowsMatchTheReferenceAlsoInPlace) {
    for (int brightness : {0, 1, 77, 128, 200, 256}) {
        for (int n : kLengths) {
            std::vector<std::uint32_t> in(static_cast<std::size_t>(n));
            for (auto& p : in) p = rng() & 0xFFFFFF;
            std::vector<std::uint32_t> want(in.size() + 1, 0xDEADBEEF), got = want;
            scalar.dimRow(in.data(), n, brightness, want.data());
            wide.dimRow(in.data(), n, brightness, got.data());
            ASSERT_EQ(got, want) << wide.name << " brightness " << brightness << " n " << n;
            in.push_back(0xDEADBEEF);
            wide.dimRow(in.data(), n, brightness, in.data());
            ASSERT_EQ(in, want) << wide.name << " in place, brightness " << brightness << " n " << n;
        }
    }
}

// A planned step gives resampleRow's pixels over any range of its outputs:
// runs that start mid-way, runs close together and far apart (random
// positions), and runs whose eight pixels would reach past the line's end.
TEST_P(WideKernel, PlannedResamplingMatchesTheReferenceOverAnyRange) {
    std::vector<std::uint32_t> line(1920);
    for (auto& p : line) p = rng() & 0xFFFFFF;
    auto check = [&](const plat::present::ResamplePlan& plan, const std::string& what) {
        const int n = static_cast<int>(plan.first.size());
        for (auto [from, to] : {std::pair{0, n}, std::pair{3, n}, std::pair{9, n - 5}, std::pair{n / 2, n / 2 + 1},
                                std::pair{n - 1, n}, std::pair{7, 7}}) {
            if (from < 0 || to > n || from > to) continue;
            const auto count = static_cast<std::size_t>(to - from);
            std::vector<std::uint32_t> want(count + 1, 0xDEADBEEF), got = want, direct = want;
            const auto at = static_cast<std::size_t>(from);
            scalar.resampleRow(line.data(), plan.length, plan.first.data() + at, plan.second.data() + at,
                               plan.weight.data() + at, to - from, direct.data());
            scalar.resampleWith(line.data(), plan, from, to, want.data());
            wide.resampleWith(line.data(), plan, from, to, got.data());
            ASSERT_EQ(want, direct) << "scalar, " << what << " " << from << ".." << to;
            ASSERT_EQ(got, want) << wide.name << " " << what << " " << from << ".." << to;
        }
    };
    for (int output : {1000, 1280, 1920, 700, 641, 17}) {
        for (int source : {640, 720}) {
            const plat::present::AxisPlan a = plat::present::planAxis(source, output);
            if (a.reduces() || a.exact) continue;
            check(plat::present::planResample(a.firstSourceOf.data(), a.secondSourceOf.data(), a.weight.data(),
                                              a.output, a.source),
                  std::to_string(source) + " to " + std::to_string(output));
        }
    }
    for (int n : {8, 33, 640}) {
        std::vector<int> first(static_cast<std::size_t>(n)), second(first.size());
        std::vector<std::uint16_t> weight(first.size());
        for (std::size_t i = 0; i < first.size(); ++i) {
            // Mostly in order and close, sometimes far back or ahead, the last at the line's end.
            first[i] = i % 11 == 5 ? static_cast<int>(rng() % 1900) : static_cast<int>(i) / 2 + 1900 - n;
            second[i] = std::min(first[i] + static_cast<int>(rng() % 2), 1919);
            weight[i] = static_cast<std::uint16_t>(rng() % 257);
        }
        first.back() = second.back() = 1919;
        check(plat::present::planResample(first.data(), second.data(), weight.data(), n, 1920),
              "positions anywhere, n " + std::to_string(n));
    }
    // Close positions with any weight, a whole 256 now and then (no planned
    // axis has one, but a plan may): every run near, some holding a 256.
    for (int n : {16, 48, 640}) {
        std::vector<int> first(static_cast<std::size_t>(n)), second(first.size());
        std::vector<std::uint16_t> weight(first.size());
        for (std::size_t i = 0; i < first.size(); ++i) {
            first[i] = static_cast<int>(i) / 2;
            second[i] = first[i] + 1;
            weight[i] = static_cast<std::uint16_t>(i % 37 == 20 ? 256 : rng() % 256);
        }
        check(plat::present::planResample(first.data(), second.data(), weight.data(), n, 1920),
              "close positions, n " + std::to_string(n));
    }
}

INSTANTIATE_TEST_SUITE_P(Present, WideKernel, testing::ValuesIn(wideKernels()),
                         [](const testing::TestParamInfo<const Kernels*>& testCase) {
                             return std::string(testCase.param->name);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(WideKernel);

// The reference itself: a blend with each pixel's neighbour at its two ends
// (the given ones beyond the row's ends), the pixel unchanged between; a scan
// line at a share of each channel, as a blend towards black would make it.
TEST(ScalarKernel, SoftenedRowBlendsEachPixelsEndsTowardsItsNeighbours) {
    const Kernels& scalar = plat::present::scalarKernels();
    const std::uint32_t line[] = {0x000000, 0xFFFFFF, 0xFFFFFF, 0x0000FF};
    std::vector<std::uint32_t> out(4 * 3);
    scalar.softenRow(line, 4, 0x00FF00, 0xFF0000, 3, 64, out.data());
    // 255 * 192 / 256 = 191.25 and 255 * 64 / 256 = 63.75, rounded.
    const std::vector<std::uint32_t> want = {
        0x004000, 0x000000, 0x404040,  // black: towards the green before the row, and towards white
        0xBFBFBF, 0xFFFFFF, 0xFFFFFF,  // white: towards black, beside white
        0xFFFFFF, 0xFFFFFF, 0xBFBFFF,  // white: beside white, towards blue
        0x4040FF, 0x0000FF, 0x4000BF,  // blue: towards white, and towards the red after the row
    };
    EXPECT_EQ(out, want);
    std::vector<std::uint32_t> twice(8);
    scalar.softenRow(line, 4, 0x00FF00, 0xFF0000, 2, 64, twice.data());
    EXPECT_EQ(twice, (std::vector<std::uint32_t>{0x004000, 0x404040, 0xBFBFBF, 0xFFFFFF, 0xFFFFFF, 0xBFBFFF, 0x4040FF,
                                                 0x4000BF}));

    const std::uint32_t bright[] = {0xFFFFFF, 0x805501, 0x000000};
    std::uint32_t dark[3];
    scalar.dimRow(bright, 3, 128, dark);
    EXPECT_EQ(std::vector<std::uint32_t>(dark, dark + 3), (std::vector<std::uint32_t>{0x808080, 0x402B01, 0}));
    scalar.dimRow(bright, 3, 256, dark);
    EXPECT_EQ(std::vector<std::uint32_t>(dark, dark + 3), (std::vector<std::uint32_t>(bright, bright + 3)));
}

TEST(ScalarKernel, TextRowDrawsGlyphColoursBlinkAndCursor) {
    // 'A' yellow on blue, then a blinking white full block on red.
    const plat::TextCell cells[2] = {{'A', 0x1E}, {219, 0xCF}};
    const std::uint8_t* font = plat::present::consoleFont();
    std::uint32_t out[16];
    for (int line = 0; line < 16; ++line) {
        for (bool blink : {true, false}) {
            plat::present::scalarKernels().textRow(cells, 2, line, blink, 1, 1, out);
            for (int c = 0; c < 8; ++c) {
                const bool on = font['A' * 16 + line] & (0x80 >> c);
                EXPECT_EQ(out[c], on ? 0xFFFF55u : 0x0000AAu) << line << "," << c;
                // The block shows when visible; hidden, only the red background; the cursor always.
                const bool block = blink || line >= 14;
                EXPECT_EQ(out[8 + c], block ? 0xFFFFFFu : 0xAA0000u) << line << "," << c << " blink " << blink;
            }
        }
    }
    // The scalar index row repeats each colour k times, low four bits only.
    const std::uint8_t idx[3] = {0x01, 0x1E, 0xF6};
    std::uint32_t wide[9];
    plat::present::scalarKernels().indexRow(idx, 3, 3, wide);
    EXPECT_EQ(
        std::vector<std::uint32_t>(wide, wide + 9),
        (std::vector<std::uint32_t>{0xAA, 0xAA, 0xAA, 0xFFFF55, 0xFFFF55, 0xFFFF55, 0xAA5500, 0xAA5500, 0xAA5500}));
}

// Each pixel of a cell reduced across is the area average of the nine dots
// it covers, as the nine-dot text rows show them, rounded: any width from
// nine pixels a cell (the dots themselves) down to one, the ninth dot,
// blink and the cursor.
TEST(ScalarKernel, TextMixLinesAverageTheNineDotsEachPixelCovers) {
    std::mt19937 rng(77);
    std::vector<plat::TextCell> cells(40);
    for (auto& c : cells) c = {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())};
    cells[3] = {0xC5, 0x1F};  // line drawing, its ninth dot the eighth's
    cells[4] = {0xDB, 0x9C};  // a blinking full block
    const int n = static_cast<int>(cells.size()), cursor = 7;
    const Kernels& scalar = plat::present::scalarKernels();
    for (int pixels = 1; pixels <= 9; ++pixels) {
        const plat::present::CellShares shares = plat::present::cellShares(pixels);
        for (bool blink : {true, false}) {
            for (int line = 0; line < 16; ++line) {
                std::vector<std::uint32_t> eight(static_cast<std::size_t>(n) * 8),
                    nine(static_cast<std::size_t>(n) * 9);
                scalar.textRow(cells.data(), n, line, blink, cursor, 1, eight.data());
                plat::present::widenToNineDots(eight.data(), cells.data(), n, line, cursor, 1, nine.data());
                std::vector<std::uint32_t> got(static_cast<std::size_t>(n * pixels));
                std::uint32_t* row = got.data();
                scalar.textMixLines(cells.data(), n, line, 1, blink, cursor, shares, &row);
                for (int x = 0; x < n * pixels; ++x) {
                    // Output pixel x spans dots [9 x / pixels, 9 (x + 1) / pixels).
                    const double from = 9.0 * x / pixels, to = 9.0 * (x + 1) / pixels;
                    for (int shift : {0, 8, 16}) {
                        double want = 0;
                        for (int d = static_cast<int>(from); d < to; ++d) {
                            const double overlap = std::min<double>(to, d + 1) - std::max<double>(from, d);
                            want += overlap * ((nine[static_cast<std::size_t>(d)] >> shift) & 0xFF);
                        }
                        want /= to - from;
                        const auto channel = static_cast<double>((got[static_cast<std::size_t>(x)] >> shift) & 0xFF);
                        ASSERT_LE(std::abs(channel - want), 0.5)
                            << "pixels " << pixels << " line " << line << " x " << x << " blink " << blink;
                    }
                    ASSERT_EQ(got[static_cast<std::size_t>(x)] >> 24, 0u);
                }
            }
        }
    }
}

// The canvas-order kernels, every form this build has, against the window's
// reference taken into R, G, B, A bytes: the colours, their byte order and
// opaque alpha, on rows of any length starting anywhere.
using plat::present::RgbaKernels;

std::vector<const RgbaKernels*> rgbaKernels() {
    std::vector<const RgbaKernels*> all{&plat::present::scalarRgbaKernels()};
    if (const RgbaKernels* k = plat::present::wasmSimdRgbaKernels()) all.push_back(k);
    return all;
}

class RgbaKernel : public testing::TestWithParam<const RgbaKernels*> {
protected:
    const Kernels& reference = plat::present::scalarKernels();
    const RgbaKernels& kernel = *GetParam();
    std::mt19937 rng{2024};

    static std::vector<std::uint32_t> inRgba(std::vector<std::uint32_t> pixels) {
        for (auto& p : pixels) p = plat::present::rgbaPixel(p);
        return pixels;
    }
};

TEST_P(RgbaKernel, IndexRowsAreTheReferenceInCanvasOrder) {
    for (int n : kLengths) {
        std::vector<std::uint8_t> src(static_cast<std::size_t>(n) + 3);
        for (auto& b : src) b = static_cast<std::uint8_t>(rng());
        const std::uint8_t* from = src.data() + 3;
        std::vector<std::uint32_t> want(static_cast<std::size_t>(n));
        reference.indexRow(from, n, 1, want.data());
        want = inRgba(want);
        want.push_back(0xDEADBEEF);  // nothing written past the row
        std::vector<std::uint32_t> got(want.size(), 0xDEADBEEF);
        kernel.indexRow(from, n, got.data());
        ASSERT_EQ(got, want) << kernel.name << " n " << n;
    }
}

TEST_P(RgbaKernel, TextRowsAreTheReferenceInCanvasOrderInBothBlinkPhases) {
    std::vector<plat::TextCell> cells(80);
    for (int round = 0; round < 10; ++round) {
        for (auto& c : cells) c = {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())};
        const int n = round == 0 ? 1 : round == 1 ? 7 : 80;
        for (bool blink : {true, false}) {
            for (int line = 0; line < 16; ++line) {
                std::vector<std::uint32_t> want(static_cast<std::size_t>(n) * 8);
                reference.textRow(cells.data(), n, line, blink, -1, 1, want.data());
                want = inRgba(want);
                want.push_back(0xDEADBEEF);
                std::vector<std::uint32_t> got(want.size(), 0xDEADBEEF);
                kernel.textRow(cells.data(), n, line, blink, got.data());
                ASSERT_EQ(got, want) << kernel.name << " line " << line << " blink " << blink;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Present, RgbaKernel, testing::ValuesIn(rgbaKernels()),
                         [](const testing::TestParamInfo<const RgbaKernels*>& testCase) {
                             std::string name = testCase.param->name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(RgbaKernel, CanvasPixelsAreRedGreenBlueOpaqueInMemoryOrder) {
    // Brown (colour 6) is 0xAA5500: the bytes R, G, B, A in that order.
    const std::uint8_t idx[1] = {6};
    std::uint32_t px = 0;
    plat::present::bestRgbaKernels().indexRow(idx, 1, &px);
    std::uint8_t bytes[4];
    std::memcpy(bytes, &px, sizeof bytes);
    EXPECT_EQ(std::vector<int>(bytes, bytes + 4), (std::vector<int>{0xAA, 0x55, 0x00, 0xFF}));
}

}  // namespace
