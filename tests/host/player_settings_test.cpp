// The player's options on the command line: what each sets, what a bad one
// says, and that --help lists every option it takes.
#include "platform/host/player_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plat::CommandLine;
using plat::PlayerSettings;

// Runs parseCommandLine on lists of arguments and checks the CommandLine it returns: the action to
// take, the settings for a run and the error text for a bad line. parse lets a test write the
// arguments as a braced list; the string_views in it point to string literals, which outlive the
// call. The tests go from the defaults to the effect of the options, the exact error messages, and
// the help and version requests.
CommandLine parse(std::vector<std::string_view> args) { return plat::parseCommandLine(args); }

TEST(PlayerSettings, NoOptionsIsTheProgramAsItAlwaysRan) {
    const CommandLine line = parse({});
    EXPECT_EQ(line.action, CommandLine::Action::Run);
    EXPECT_EQ(line.settings.speedPercent, 100);
    EXPECT_EQ(line.settings.gain(), 1.0);
    EXPECT_FALSE(line.settings.fullscreen);
    // 0 means that no scale was asked for; --scale itself accepts 1 to 16, so a player cannot give
    // this value.
    EXPECT_EQ(line.settings.scale, 0);
    EXPECT_FALSE(line.settings.pauseWhenAway);
}

TEST(PlayerSettings, EachOptionSetsItsSetting) {
    // Mixes the two ways to give a value, as the next argument and after an equals sign.
    const CommandLine line =
        parse({"--speed", "50", "--volume=30", "--fullscreen", "--scale", "2", "--pause-when-away"});
    ASSERT_EQ(line.action, CommandLine::Action::Run) << line.error;
    EXPECT_EQ(line.settings.speedPercent, 50);
    EXPECT_EQ(line.settings.volumePercent, 30);
    EXPECT_DOUBLE_EQ(line.settings.gain(), 0.3);
    EXPECT_TRUE(line.settings.fullscreen);
    EXPECT_EQ(line.settings.scale, 2);
    EXPECT_TRUE(line.settings.pauseWhenAway);

    // Mute silences whatever the volume, and the ends of the ranges are allowed.
    const CommandLine edges = parse({"--mute", "--volume", "100", "--speed", "10", "--speed=400"});
    ASSERT_EQ(edges.action, CommandLine::Action::Run) << edges.error;
    // --mute comes before --volume 100 here, so a later volume must not undo it.
    EXPECT_EQ(edges.settings.gain(), 0.0);
    EXPECT_EQ(edges.settings.speedPercent, 400);  // the last one given counts
}

TEST(PlayerSettings, ABadCommandLineSaysWhatIsWrongInOneLine) {
    struct Case {
        std::vector<std::string_view> args;
        std::string message;
    };
    // The wording tells two mistakes apart: "needs" when the value is missing, "wants" when it is
    // there but wrong. "--speed=" counts as an empty value, so it gets "wants". In the last row
    // the escape byte must come back as '?', or printing the message would send the terminal a
    // clear-screen sequence.
    const Case cases[] = {
        {{"--speed", "5"}, "--speed wants a whole number from 10 to 400, not \"5\""},
        {{"--speed", "401"}, "--speed wants a whole number from 10 to 400, not \"401\""},
        {{"--speed", "abc"}, "--speed wants a whole number from 10 to 400, not \"abc\""},
        {{"--speed", "50%"}, "--speed wants a whole number from 10 to 400, not \"50%\""},
        {{"--speed="}, "--speed wants a whole number from 10 to 400, not \"\""},
        {{"--speed"}, "--speed needs a whole number from 10 to 400"},
        {{"--volume", "-1"}, "--volume wants a whole number from 0 to 100, not \"-1\""},
        {{"--scale", "0"}, "--scale wants a whole number from 1 to 16, not \"0\""},
        {{"--mute=yes"}, "--mute takes no value"},
        {{"--fast"}, "unknown argument --fast (--help lists the options)"},
        {{"50"}, "unknown argument 50 (--help lists the options)"},
        {{"--speed", "50", "-x"}, "unknown argument -x (--help lists the options)"},
        {{"--look\x1b[2J"}, "unknown argument --look?[2J (--help lists the options)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const CommandLine line = parse(c.args);
        EXPECT_EQ(line.action, CommandLine::Action::Bad);
        EXPECT_EQ(line.error, c.message);
    }
}

TEST(PlayerSettings, HelpAndVersionWinAndHelpListsEveryOption) {
    EXPECT_EQ(parse({"--speed", "50", "--help"}).action, CommandLine::Action::Help);
    EXPECT_EQ(parse({"-h"}).action, CommandLine::Action::Help);
    // --bogus alone would be a bad line, but the --version before it decides the action.
    EXPECT_EQ(parse({"--mute", "--version", "--bogus"}).action, CommandLine::Action::Version);
    const std::string help = plat::commandLineHelp();
    for (const char* option : {"--speed PERCENT", "--volume PERCENT", "--mute", "--fullscreen", "--scale N",
                               "--pause-when-away", "--help", "--version"}) {
        // The two spaces in front and the one behind tie the match to an entry in the option list;
        // a mention in the middle of a sentence does not count.
        EXPECT_NE(help.find(std::string("  ") + option + " "), std::string::npos) << option << " in\n" << help;
    }
}

}  // namespace
