#pragma once
// A platform on the headless backend, with helpers to read the text screen.
#include <gtest/gtest.h>

#include <string>

#include "platform/headless/headless_backend.h"
#include "platform/platform.h"

struct ConsoleFixture : ::testing::Test {
    plat::HeadlessBackend backend;
    plat::Platform platform{backend};

    // Text of a row, trailing spaces trimmed.
    std::string row(int r) const {
        std::string s;
        for (int c = 1; c <= plat::kTextColumns; ++c)
            s.push_back(static_cast<char>(platform.screen().text.at(c, r).code));
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
    const plat::TextCell& cell(int column, int r) const { return platform.screen().text.at(column, r); }
    int column() const { return platform.screen().cursorColumn; }
    int cursorRow() const { return platform.screen().cursorRow; }

    // Runs body as a program; returns its exit code.
    template <class Body>
    int run(Body body) {
        return plat::runProgram(platform, [&](plat::Platform&) { body(); });
    }
};
