/*
 * Runs the command line parser against the tool's own command table, then checks the help and
 * error texts built from the bitmap type table. Most parser tests go through parse(), which hands
 * a list of words to parseCommandLine() and looks at the returned Invocation: store, command,
 * operands, raw option values, flags and typed options. Refusals arrive as a UsageError whose text
 * is compared, so rewording a message means changing the expectation here too. The last two tests
 * split the work: one derives its expectations from the table, the other spells out the present
 * wording.
 */
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "base/errors.h"
#include "command_list.h"
#include "names/bitmap_types.h"
#include "names/name_check.h"

namespace zeb_tool {
namespace {

// Drops the command name that parseCommandLine() stores in its last argument.
// UsageErrorsNameTheCommand needs that name after a throw and so calls the parser directly.
Invocation parse(const std::vector<std::string>& arguments) {
  std::string command;
  return parseCommandLine(commands(), arguments, command);
}

TEST(CommandLineTest, OptionsStandBeforeOrAfterTheCommand) {
  // The word -5 starts with a dash yet has to stay an operand, since ids may be negative. The
  // option --res takes the word after it as its value, so 1x2 must not turn up among the operands.
  Invocation invocation = parse({"--store", "s", "new", "-5", "gray", "2x2",
                                 "--res", "1x2", "--sensitive"});
  EXPECT_EQ(invocation.store, "s");
  EXPECT_TRUE(invocation.storeGiven);
  EXPECT_EQ(invocation.command, "new");
  EXPECT_EQ(invocation.operands,
            (std::vector<std::string>{"-5", "gray", "2x2"}));
  EXPECT_EQ(invocation.values.at("--res"), "1x2");
  EXPECT_EQ(invocation.flags.count("--sensitive"), 1u);

  // The form with an equals sign must give the same store as two separate words. Without the
  // option the store falls back to a default name, and storeGiven is what tells that default from
  // a directory the user typed.
  invocation = parse({"ls", "--store=t"});
  EXPECT_EQ(invocation.store, "t");
  invocation = parse({"ls"});
  EXPECT_EQ(invocation.store, "zeb-store");
  EXPECT_FALSE(invocation.storeGiven);

  // After "--" even an option's look is an operand; "-" names a standard
  // stream.
  invocation = parse({"parse", "--", "--store"});
  // The separator itself is dropped: only the word behind it is kept as an operand.
  EXPECT_EQ(invocation.operands, (std::vector<std::string>{"--store"}));
  invocation = parse({"read", "1", "-"});
  EXPECT_EQ(invocation.operands, (std::vector<std::string>{"1", "-"}));
}

TEST(CommandLineTest, HelpSkipsTheOperandChecks) {
  Invocation invocation = parse({"new", "--help"});
  EXPECT_TRUE(invocation.help);
  EXPECT_EQ(invocation.command, "new");
  // The command's own options are taken beside --help.
  EXPECT_TRUE(parse({"ls", "--no-header", "--help"}).help);
  // These stand without a command, which would otherwise be refused with "no command given".
  EXPECT_TRUE(parse({"-h"}).help);
  EXPECT_TRUE(parse({"--version"}).version);
  EXPECT_TRUE(parse({"-V"}).version);
}

TEST(CommandLineTest, QuietAndRepeatedFlags) {
  EXPECT_FALSE(parse({"ls"}).quiet);
  EXPECT_TRUE(parse({"-q", "ls"}).quiet);
  // One-letter options of every command stand together; "--" ends them.
  const Invocation together = parse({"-qV"});
  EXPECT_TRUE(together.quiet);
  EXPECT_TRUE(together.version);
  EXPECT_TRUE(parse({"-hq", "ls"}).help);
  EXPECT_EQ(parse({"parse", "--", "-qV"}).operands,
            (std::vector<std::string>{"-qV"}));
  // The quiet option belongs to the whole tool, so it is also taken behind a command and its
  // operands.
  EXPECT_TRUE(parse({"rm", "1", "--quiet"}).quiet);
  // A flag twice is still the flag: nothing to choose between.
  EXPECT_TRUE(parse({"-q", "rm", "1", "--quiet"}).quiet);
  const Invocation invocation =
      parse({"new", "1", "gray", "1x1", "--sensitive", "--sensitive"});
  EXPECT_EQ(invocation.flags.count("--sensitive"), 1u);
}

// Each option reaches its command as the typed value its table binds it
// to, converted and checked once by the parser.
TEST(CommandLineTest, OptionsFillTheirTypedValues) {
  // An upper-case X separates the two numbers as well as a lower-case one, and the minus sign
  // behind it belongs to the second number: 300X-2 becomes 300 and -2.
  const OptionValues given =
      parse({"new", "1", "gray", "1x1", "--res", "300X-2", "--sensitive"})
          .options;
  ASSERT_TRUE(given.resolution.has_value());
  EXPECT_EQ(given.resolution->first, 300);
  EXPECT_EQ(given.resolution->second, -2);
  EXPECT_TRUE(given.sensitive);
  // An option left out stays an empty optional instead of a pair of zeros, so a command can tell
  // "not given" from a value.
  const OptionValues none = parse({"new", "1", "gray", "1x1"}).options;
  EXPECT_FALSE(none.resolution.has_value());
  EXPECT_FALSE(none.sensitive);

  // An option that needs a value takes the next word even if it starts with a dash, so -7 and -
  // are values here. The size 1024 is the upper limit itself; the refused rows below try its
  // neighbour 1025.
  const OptionValues sheet =
      parse({"sheet", "--size", "1024", "--limit", "1", "--from", "-7", "--out",
             "-", "--show-sensitive"})
          .options;
  EXPECT_EQ(sheet.size, 1024);
  EXPECT_EQ(sheet.limit, 1);
  EXPECT_EQ(sheet.from, -7);
  EXPECT_EQ(sheet.out, "-");
  EXPECT_TRUE(sheet.showSensitive);
  // Leading zeros are allowed in a number: 007 is page 7.
  EXPECT_EQ(parse({"import", "1", "a.tif", "--page", "007"}).options.page, 7);
  EXPECT_EQ(parse({"ls", "--format", "tsv", "--no-header"}).options.format,
            "tsv");
  // --help asks for no conversion: a bad value is the command's business
  // only when it runs.
  EXPECT_TRUE(parse({"sheet", "--size", "x", "--help"}).help);

  // Each row spoils just one option value, and the whole message is compared, including the range
  // it quotes. The number 2147483648 is one above the largest int, so it must be refused and not
  // wrap round to a negative id.
  const struct {
    std::vector<std::string> arguments;
    const char* reason;
  } refused[] = {
      {{"new", "1", "gray", "1x1", "--res", "3"},
       "bad resolution '3': expected two whole numbers as in 640x480, each "
       "from -2147483648 to 2147483647"},
      {{"ls", "--format=xml"}, "bad format 'xml': give table, tsv or json"},
      {{"sheet", "--size", "0"}, "size 0: give 1 to 1024"},
      {{"sheet", "--size", "1025"}, "size 1025: give 1 to 1024"},
      {{"sheet", "--limit", "ten"},
       "bad limit 'ten': expected a whole number from -2147483648 to "
       "2147483647"},
      {{"sheet", "--from", "2147483648"},
       "bad id '2147483648': expected a whole number from -2147483648 to "
       "2147483647"},
      {{"import", "1", "a.tif", "--page", "0"},
       "page 0: pages are counted from 1"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.reason);
    try {
      parse(c.arguments);
      // Reached only if the parser took the bad value. Without this line a row that throws nothing
      // would pass unnoticed.
      ADD_FAILURE() << "taken";
    } catch (const UsageError& error) {
      EXPECT_EQ(std::string(error.what()), c.reason);
    }
  }
}

TEST(CommandLineTest, UsageErrorsNameTheCommand) {
  // The command column is what the parser has stored by the time it throws. An unknown option is
  // reported with the command even if it came first: -qx before ls still gives "ls". An option
  // given twice, or --store without a directory, leaves the name empty even behind ls.
  const struct {
    std::vector<std::string> arguments;
    const char* reason;
    const char* command;
  } cases[] = {
      {{}, "no command given", ""},
      {{"frob"}, "unknown command 'frob'", ""},
      {{"ls", "x"}, "unexpected operand 'x'", "ls"},
      {{"info"}, "missing operand", "info"},
      {{"ls", "--res", "1x1"}, "unknown option --res", "ls"},
      {{"ls", "-x"}, "unknown option -x", "ls"},
      // An option with a value may be given once: which one would count?
      {{"--store", "a", "ls", "--store", "b"}, "--store is given twice", ""},
      {{"ls", "--store=a", "--store=a"}, "--store is given twice", ""},
      {{"new", "1", "gray", "1x1", "--res", "1x1", "--res=2x2"},
       "--res is given twice",
       ""},
      {{"ls", "--format", "tsv", "--format", "json"},
       "--format is given twice",
       ""},
      // A value missing at the end is told once the command is known.
      {{"new", "1", "gray", "1x1", "--res"}, "--res needs a value", "new"},
      {{"ls", "--format"}, "--format needs a value", "ls"},
      {{"--format"}, "--format needs a value", ""},
      {{"-x"}, "unknown option -x", ""},
      {{"-qx", "ls"}, "unknown option -qx", "ls"},
      // Help does not hide an unknown option, before or after the command.
      {{"--bogus", "--help"}, "unknown option --bogus", ""},
      {{"-h", "--bogus"}, "unknown option --bogus", ""},
      {{"--version", "--bogus"}, "unknown option --bogus", ""},
      {{"ls", "--bogus", "--help"}, "unknown option --bogus", "ls"},
      {{"--help", "ls", "--sensitive"}, "unknown option --sensitive", "ls"},
      {{"ls", "--store"}, "--store needs a directory", ""},
      {{"ls", "--store="}, "--store needs a directory", ""},
      {{"new", "1", "gray", "1x1", "--sensitive=1"},
       "--sensitive takes no value",
       "new"},
  };
  for (const auto& c : cases) {
    // Declared outside the try block so that the name stored before the throw can still be read in
    // the handler.
    std::string command;
    try {
      parseCommandLine(commands(), c.arguments, command);
      ADD_FAILURE() << "accepted: " << c.reason;
    } catch (const UsageError& error) {
      // Only a part of the message has to match, so the parser may put more text around the
      // reason.
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos)
          << error.what();
      EXPECT_EQ(command, c.command) << c.reason;
    }
  }
}

TEST(CommandLineTest, WholeNumbers) {
  EXPECT_EQ(parseInt("0", "id"), 0);
  EXPECT_EQ(parseInt("-2147483648", "id"), INT_MIN);
  EXPECT_EQ(parseInt("2147483647", "id"), INT_MAX);
  EXPECT_EQ(parseInt("+7", "id"), 7);
  // The two long numbers lie one step outside the int range on either side. The others check that
  // the whole word must be a decimal number: no blanks around it, no fraction, no hexadecimal
  // prefix, no sign standing alone.
  for (const char* word :
       {"", "2147483648", "-2147483649", "1.5", "0x10", " 1", "1 ", "-", "x"}) {
    EXPECT_THROW(parseInt(word, "id"), UsageError) << "'" << word << "'";
  }
  int width = 0;
  int height = 0;
  parsePair("640x480", "size", width, height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  parsePair("-1X2", "size", width, height);
  EXPECT_EQ(width, -1);
  EXPECT_EQ(height, 2);
  // Both numbers must be there, and a third part is an error instead of being ignored.
  for (const char* word : {"640", "x480", "640x", "640x480x1", "axb"}) {
    EXPECT_THROW(parsePair(word, "size", width, height), UsageError) << word;
  }
}

TEST(CommandLineTest, EveryCommandHasHelp) {
  for (const CommandSpec& command : commands()) {
    SCOPED_TRACE(command.name);
    // name and parse touch no store, so their usage offers no --store.
    const std::string name = command.name;
    const std::string usage = name == "name" || name == "parse"
                                  ? "Usage: zeb " + name + " "
                                  : "Usage: zeb [--store DIR] " + name;
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // that the help begins with the usage line.
    EXPECT_EQ(commandHelp(command).rfind(usage, 0), 0u);
    // The line break and two blanks tie the match to the start of a line in the command list, so a
    // mention of the name inside a sentence does not count.
    EXPECT_NE(toolHelp(commands()).find(std::string("\n  ") + command.name),
              std::string::npos);
  }
}

// The type table is the tool's only list of types: help, errors and the
// demo's texts are made from it, so a row added there shows in all of them.
TEST(TypeTextsTest, HelpAndErrorsListTheTable) {
  // Types are numbered from 0, so the last one is the row count less one: eight rows give "0 to
  // 7".
  const std::string last = std::to_string(bitmapTypeCount() - 1);
  EXPECT_EQ(typeRangeText(), "0 to " + last);
  for (int type = 0; type < bitmapTypeCount(); ++type) {
    const BitmapTypeRow* row = bitmapTypeRow(type);
    SCOPED_TRACE(row->extension);
    EXPECT_NE(
        typeListText().find("  " + std::to_string(type) + " " + row->extension),
        std::string::npos);
    EXPECT_NE(bytesPerPixelText().find(row->extension), std::string::npos);
    // The code is a second number, apart from the type. Comparing row pointers means that two rows
    // sharing a code would fail here, as the lookup can return only one of them.
    EXPECT_EQ(bitmapTypeRowOfCode(row->typeCode), row);
  }
  EXPECT_NE(toolHelp(commands()).find(typeHelpText()), std::string::npos);
  EXPECT_NE(commandHelp(*findCommand(commands(), "new")).find(typeHelpText()),
            std::string::npos);
  EXPECT_NE(
      commandHelp(*findCommand(commands(), "write")).find(bytesPerPixelText()),
      std::string::npos);
  // The demo counts its bitmaps from 1, so its text ends at the row count itself: eight types give
  // "bitmaps 1 to 8".
  EXPECT_NE(commandHelp(*findCommand(commands(), "demo"))
                .find("bitmaps 1 to " + std::to_string(bitmapTypeCount())),
            std::string::npos);

  std::string error;
  parseBitmapType("frob", error);
  EXPECT_NE(error.find("a number from " + typeRangeText()), std::string::npos)
      << error;
  // The name starts with the number 2, which the list of codes leaves out, so the verdict has to
  // quote the codes that are allowed.
  const NameVerdict verdict = checkBitmapName("zeb_2_1_1_1_1_1_0.ras");
  EXPECT_NE(verdict.reason.find("(" + typeCodesText() + ")"), std::string::npos)
      << verdict.reason;
}

// How the texts read for today's table.
TEST(TypeTextsTest, TodaysTableReads) {
  EXPECT_EQ(typeListText(),
            "  0 ras  1 mll  2 mkro  3 gray  4 rgb  5 c_cmyk  6 mkro  7 ycc");
  // These are eight codes for eight types, with 2 left out, so a type number cannot be turned into
  // its code by adding a constant.
  EXPECT_EQ(typeCodesText(), "1 and 3 to 9");
  EXPECT_EQ(typeHelpText(),
            "TYPE is a number from 0 to 7 or the extension of its files:\n"
            "  0 ras  1 mll  2 mkro  3 gray  4 rgb  5 c_cmyk  6 mkro  7 ycc\n"
            "\"mkro\" names both 2 and 6: give the number.\n");
  // Two rows share the extension mkro, so it appears once, followed by both type numbers.
  EXPECT_EQ(bytesPerPixelText(),
            "  1 byte a pixel: ras, mll, mkro (2 and 6), gray\n"
            "  3 bytes a pixel: rgb (red, green, blue), ycc (Y, Cb, Cr)\n"
            "  4 bytes a pixel: c_cmyk (cyan, magenta, yellow, black)\n");
}

}  // namespace
}  // namespace zeb_tool
