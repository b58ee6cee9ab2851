/*
 * Checks the line entry in two ways using the same case tables. First, typed_line feeds keys
 * straight to line_acceptable and line_answer, with no console. Second, LineEntryTest drives
 * input_statement on a scripted 100-column console. The second way also checks the echo, the
 * redraw after refused keys and backspace, wrapping, the cursor, the line end, and the end
 * request. Because the tables are shared, both ways must agree on which keys stay and on the
 * answer they give.
 */
#include "downloader/console/line_entry.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <string>
#include <vector>

#include "downloader/console/console.h"
#include "downloader/run_error.h"
#include "tests/support/screen_rows.h"
#include "tests/support/scripted_backend.h"

namespace pat {
namespace {

using namespace std::string_literals;
using test::row_text;
using test::ScriptedBackend;

// One number case: each key is kept or refused in turn by line_acceptable, and number is
// line_answer's value for the line that is left.
struct EntryCase {
  std::string keys;  // typed one by one, then Enter
  std::string line;  // what stays of them
  float number;      // the answer of a number entry
};

// Builds long runs of zeros, used for the range cases near the largest and smallest single.
std::string zeros(int n) { return std::string(static_cast<std::size_t>(n), '0'); }

// Built once and shared by the pure check and the console test. For example, in "3.402824E38" the
// final 8 is refused: m = 1 + 38 = 39 and "3402824" compares above "3402823". In "12345678.01" the
// 1 is refused because 8 whole digits plus 2 fraction digits make more than 8. "12345678.0" stays
// because a lone "0" fraction counts as no digits.
const std::vector<EntryCase>& number_cases() {
  static const std::vector<EntryCase> cases = {
      {"", "", 0},
      {"1a2", "12", 12},
      {"00", "0", 0},
      {"05", "0", 0},
      {"0.5", "0.5", 0.5f},
      {"-", "-", 0},
      {".", ".", 0},
      {"-.", "-.", 0},
      {"-05", "-0", 0},
      {"-12", "-12", -12},
      {"1-2", "12", 12},
      {"+1", "1", 1},
      {" 1 ", "1", 1},
      {"1D3", "13", 13},
      {"1d3", "13", 13},
      {"1,2", "12", 12},
      {"1.2.3", "1.23", 1.23f},
      {"&HFF", "&HFF", 255},
      {"&hff", "&hff", 255},
      {"&H", "&H", 0},
      {"&", "&", 0},
      {"&HG1", "&H1", 1},
      {"&O17", "&O17", 15},
      {"&o8", "&o", 0},
      {"&B1", "&", 0},
      {"-&H1", "-1", -1},
      {"&H" + std::string(17, 'F'), "&H" + std::string(16, 'F'), 18446744073709551615.0f},
      {"&O1" + std::string(22, '7'), "&O1" + std::string(21, '7'), 18446744073709551615.0f},
      {"&O2" + std::string(22, '7'), "&O2" + std::string(20, '7'), 3458764513820540927.0f},
      {"1e3", "1e3", 1000},
      {"1E+3", "1E+3", 1000},
      {"1E-2", "1E-2", 0.01f},
      {"1E", "1E", 1},
      {"1E-", "1E-", 1},
      {"1E--2", "1E-2", 0.01f},
      {"1EE2", "1E2", 100},
      {"1E0", "1E0", 1},
      {"1E05", "1E0", 1},
      {"1E2.5", "1E25", 1e25f},
      {"1.5", "1.5", 1.5f},
      {"1.5E3", "1.5E3", 1500},
      {".5E3", ".5E3", 500},
      {"1.E3", "1.3", 1.3f},
      {"0.0E3", "0.03", 0.03f},
      {"1.0E3", "1.03", 1.03f},
      {"1.05E3", "1.05E3", 1050},
      {"E5", "5", 5},
      {"-E5", "-5", -5},
      {".E5", ".5", 0.5f},
      {"1234567.89", "1234567.8", 1234567.8f},
      {"12345678.0", "12345678.0", 12345678},
      {"12345678.01", "12345678.0", 12345678},
      {"123456789", "123456789", 123456789.0f},
      {".123456789", ".12345678", 0.12345678f},
      {".000123456789", ".00012345678", 0.00012345678f},
      {"3.402823E38", "3.402823E38", 3.402823E38f},
      {"3.402824E38", "3.402824E3", 3402.824f},
      {"34028239E31", "34028239E31", FLT_MAX},
      {"4E38", "4E3", 4000},
      {"1E38", "1E38", 1e38f},
      {"1E39", "1E3", 1000},
      {"1" + zeros(39), "1" + zeros(38), 1e38f},
      {"4" + zeros(38), "4" + zeros(37), 4e37f},
      {"1.401298E-45", "1.401298E-45", FLT_TRUE_MIN},
      {"1.401297E-45", "1.401297E-4", 1.401297e-4f},
      {"1E-45", "1E-45", FLT_TRUE_MIN},
      {"1E-46", "1E-4", 1e-4f},
      {"." + zeros(43) + "1", "." + zeros(43) + "1", 1e-44f},
      {"." + zeros(44) + "1", "." + zeros(43) + "1", 1e-44f},
      {"0." + zeros(45), "0." + zeros(43), 0},
      {"\"12\"", "\"12\"", 12},
      {"\"12\"3", "\"12\"", 12},
      {"\"1,2\"", "\"12\"", 12},
  };
  return cases;
}

// A text case: kept line and the text answer, with the quotes of a quoted field stripped.
struct TextCase {
  std::string keys;
  std::string line;
  std::string text;
};

// An unquoted comma is refused ("a,b" keeps "ab"). After a closing quote nothing more is accepted,
// so "\"a\"b,\"" keeps "\"a\"". A quote that does not open the line is plain text.
const std::vector<TextCase>& text_cases() {
  static const std::vector<TextCase> cases = {
      {"", "", ""},
      {" a ", " a ", " a "},
      {"\"a,b\"", "\"a,b\"", "a,b"},
      {"ab\"c", "ab\"c", "ab\"c"},
      {"\"a\"b,\"", "\"a\"", "a"},
      {"\"", "\"", ""},
      {"\"\"", "\"\"", ""},
      {"\"a b", "\"a b", "a b"},
      {"a,b", "ab", "ab"},
      {"x\x1b", "x\x1b", "x\x1b"},
      {"\x01\x1a", "\x01\x1a", "\x01\x1a"},
      {"Stock.csv", "Stock.csv", "Stock.csv"},
  };
  return cases;
}

// Keys refused one at a time, as the entry does it.
std::string typed_line(const std::string& keys, AnswerKind kind) {
  std::string line;
  for (char key : keys) {
    // Each key is tested with the whole line it would make and dropped if that fails, as type_byte
    // does. Unlike the entry, there is no 255-character cap and no backspace here.
    if (line_acceptable(line + key, kind)) line.push_back(key);
  }
  return line;
}

// Checks both the surviving line and the answer read back from it, so the acceptance rules and the
// value reading are tested together.
TEST(LineCheckTest, NumberKeysAndAnswers) {
  for (const EntryCase& c : number_cases()) {
    const std::string line = typed_line(c.keys, AnswerKind::answer_number);
    EXPECT_EQ(line, c.line) << "keys " << c.keys;
    EXPECT_EQ(line_answer(line, AnswerKind::answer_number).number, c.number) << "keys " << c.keys;
  }
}

TEST(LineCheckTest, TextKeysAndAnswers) {
  for (const TextCase& c : text_cases()) {
    const std::string line = typed_line(c.keys, AnswerKind::answer_text);
    EXPECT_EQ(line, c.line) << "keys " << c.keys;
    EXPECT_EQ(line_answer(line, AnswerKind::answer_text).text, c.text) << "keys " << c.keys;
  }
}

// decimal_value writes the digits and a plain exponent for strtof, with no point. For "-.25E1"
// that text is "25e-1", which gives 2.5, then negated. So a decimal-comma locale cannot change the
// result.
TEST(LineCheckTest, NumberAnswersIgnoreTheLocale) {
  // The terminal backend may take over the user's locale; a comma locale
  // must not turn 1.5 into 1.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  bool comma_locale = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      comma_locale = true;
      break;
    }
  }
  // A failed setlocale leaves the locale as it was, so skipping here has nothing to restore.
  if (!comma_locale) GTEST_SKIP() << "no locale with a decimal comma installed";
  const float plain = line_answer("1.5", AnswerKind::answer_number).number;
  const float scaled = line_answer("-.25E1", AnswerKind::answer_number).number;
  // The old locale is restored before any expectation runs, so later tests see the original
  // numeric locale whatever the results.
  std::setlocale(LC_NUMERIC, before.c_str());
  EXPECT_EQ(plain, 1.5f);
  EXPECT_EQ(scaled, -2.5f);
}

// Whole lines, checked at once, reach cases that key-by-key typing would have cut short. "14E-46"
// gives m = 2 - 46 = -44, and "14" matches the first two digits of "1401298", so it is accepted.
// "13E-46" compares lower and is refused. "1E-00" fails because a digit follows a lone exponent 0.
TEST(LineCheckTest, WholeLinesOfEachKind) {
  struct Case {
    std::string line;
    AnswerKind kind;
    bool acceptable;
  };
  const std::vector<Case> cases = {
      {"0E3", AnswerKind::answer_number, true},
      {"0.000", AnswerKind::answer_number, true},
      {"5.0", AnswerKind::answer_number, true},
      {"1234567.0", AnswerKind::answer_number, true},
      {"123456789.0", AnswerKind::answer_number, true},
      {"3.4028235E38", AnswerKind::answer_number, true},
      {"3.5E38", AnswerKind::answer_number, false},
      {"14E-46", AnswerKind::answer_number, true},
      {"13E-46", AnswerKind::answer_number, false},
      {"1E-0", AnswerKind::answer_number, true},
      {"1E-00", AnswerKind::answer_number, false},
      {"&O", AnswerKind::answer_number, true},
      {"&HFFFFFFFFFFFFFFFF", AnswerKind::answer_number, true},
      {"\"1\"", AnswerKind::answer_number, true},
      {"\"x\"", AnswerKind::answer_number, false},
      {"a\"b\"c", AnswerKind::answer_text, true},
      {"\"a\"\"", AnswerKind::answer_text, false},
      {"\"a\",", AnswerKind::answer_text, false},
      {",", AnswerKind::answer_text, false},
      {"\",\"", AnswerKind::answer_text, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(line_acceptable(c.line, c.kind), c.acceptable) << c.line;
  }
}

// A 100 x 25 black-on-white console driven by a key script.
class LineEntryTest : public ::testing::Test {
 protected:
  // Every test starts on a cleared 100-column screen, black on white, so the expected cells and
  // wrap columns hold.
  LineEntryTest() {
    console.width_statement(100);
    console.colour_statement(0, 7);
    console.clear_screen();
  }

  // Scripts the keys and Enter on the backend before the call, so input_statement reads them as
  // typed keys and returns when it meets Enter.
  Answer enter(AnswerKind kind, const std::string& keys, bool line_end = true) {
    backend.type_line(keys);
    return input_statement(console, kind, line_end);
  }

  // Row and column are 1-based, as the console counts them; substr needs 0-based offsets.
  std::string cells(int row, int column, int count) const {
    return row_text(console, row).substr(static_cast<std::size_t>(column - 1),
                                        static_cast<std::size_t>(count));
  }

  // Declared before console, so it is constructed first and outlives nothing the console still
  // holds by reference.
  ScriptedBackend backend;
  Console console{backend};
};

TEST_F(LineEntryTest, NumberEntriesEchoWhatTheyKeep) {
  for (const EntryCase& c : number_cases()) {
    console.clear_screen();
    console.print_to_screen("? ", false);
    const Answer answer = enter(AnswerKind::answer_number, c.keys);
    EXPECT_EQ(answer.number, c.number) << "keys " << c.keys;
    // The prompt takes 2 of the 100 columns, so at most 98 characters of a case fit on row 1.
    const std::string shown = c.line.substr(0, 98);
    // The one cell past the answer must be blank, which shows the echo of each refused key was
    // wiped by the redraw.
    EXPECT_EQ(cells(1, 1, 2 + static_cast<int>(shown.size()) + 1), "? " + shown + " ")
        << "keys " << c.keys;
    EXPECT_EQ(console.screen().cursor_column, 1);
    EXPECT_FALSE(console.screen().cursor_visible);
  }
}

// The menu answers: the point and the exponent letter are refused like any
// key that spoils the number, so what stays is what the row shows.
TEST_F(LineEntryTest, WholeNumberEntriesRefuseTheKeysOfAFraction) {
  // "0.5" keeps "0": the point is refused, then the 5 is refused after a lone 0. In "&h1.e" only
  // the point is refused, and "e" is a hexadecimal digit, so the value is 0x1e = 30.
  const std::vector<EntryCase> cases = {
      {"1.5", "15", 15},
      {"5.5", "55", 55},
      {".2", "2", 2},
      {"2.", "2", 2},
      {"0.5", "0", 0},
      {"1e3", "13", 13},
      {"1E-2", "12", 12},
      {"2E+0", "20", 20},
      {"1d3", "13", 13},
      {"-3", "-3", -3},
      {"\"1.5\"", "\"15\"", 15},
      {"&HE", "&HE", 14},
      {"&h1.e", "&h1e", 30},
      {"&O7", "&O7", 7},
      {"3", "3", 3},
      {"", "", 0},
  };
  for (const EntryCase& c : cases) {
    console.clear_screen();
    console.print_to_screen("? ", false);
    const Answer answer = enter(AnswerKind::answer_whole_number, c.keys);
    EXPECT_EQ(answer.number, c.number) << "keys " << c.keys;
    EXPECT_EQ(cells(1, 1, 2 + static_cast<int>(c.line.size()) + 1), "? " + c.line + " ")
        << "keys " << c.keys;
    EXPECT_FALSE(console.screen().cursor_visible);
  }
}

TEST_F(LineEntryTest, TextEntriesEchoWhatTheyKeep) {
  for (const TextCase& c : text_cases()) {
    console.clear_screen();
    console.print_to_screen("Name: ", false);
    const Answer answer = enter(AnswerKind::answer_text, c.keys);
    EXPECT_EQ(answer.text, c.text) << "keys " << c.keys;
    EXPECT_EQ(cells(1, 1, 6 + static_cast<int>(c.line.size()) + 1), "Name: " + c.line + " ")
        << "keys " << c.keys;
    EXPECT_EQ(console.screen().cursor_row, 2);
    EXPECT_EQ(console.screen().cursor_column, 1);
  }
}

TEST_F(LineEntryTest, TabBecomesBlanksToTheNextMultipleOfEight) {
  struct Case {
    AnswerKind kind;
    std::string keys;
    std::string text;
    float number;
  };
  // Blanks reach the next multiple of 8: "ab" gets 6 and "12345678" gets a full 8. Blanks after a
  // closing quote, or in a number, are refused one by one.
  const std::vector<Case> cases = {
      {AnswerKind::answer_text, "\t", std::string(8, ' '), 0},
      {AnswerKind::answer_text, "ab\tc", "ab      c", 0},
      {AnswerKind::answer_text, "12345678\t", "12345678" + std::string(8, ' '), 0},
      {AnswerKind::answer_text, "\"a\"\t", "a", 0},
      {AnswerKind::answer_number, "\t1\t2", "", 12},
  };
  for (const Case& c : cases) {
    const Answer answer = enter(c.kind, c.keys);
    EXPECT_EQ(answer.text, c.text) << c.keys;
    EXPECT_EQ(answer.number, c.number) << c.keys;
  }
}

TEST_F(LineEntryTest, ControlBytesAndKeysWithoutCharacterAreNotTyped) {
  // The bell (7) is echoed but never kept. Bytes 10, 11, 12 and 28 to 31 are ignored. The two
  // presses after this have no character and are skipped.
  backend.type("a\x07\n\x0b\x0c\x1c\x1d\x1e\x1f");
  backend.press(key::left, TypedKey{0, 75}, true);
  backend.press(key::f1, TypedKey{0, 59}, true);
  backend.type("b");
  backend.type_line("");
  console.print_to_screen("> ", false);
  const Answer answer = input_statement(console, AnswerKind::answer_text, true);
  EXPECT_EQ(answer.text, "ab");
  EXPECT_EQ(cells(1, 1, 5), "> ab ");
  EXPECT_EQ(console.screen().cursor_row, 2);
}

TEST_F(LineEntryTest, BackspaceRemovesTheLastCharacter) {
  struct Case {
    AnswerKind kind;
    std::string keys;
    std::string text;
    float number;
  };
  // In "\"a\"x\b\bb" the x is refused, and the two backspaces remove the closing quote and the a,
  // leaving "\"b", whose text is "b". In "1.E\b5" the E after "1." is refused, so the backspace
  // takes the point and the 5 makes "15".
  const std::vector<Case> cases = {
      {AnswerKind::answer_text, "\b\babc\bd", "abd", 0},
      {AnswerKind::answer_text, "\"a\"\bb\"", "ab", 0},
      {AnswerKind::answer_text, "\"a\"x\b\bb", "b", 0},
      {AnswerKind::answer_number, "12\b3", "", 13},
      {AnswerKind::answer_number, "1.E\b5", "", 15},
  };
  for (const Case& c : cases) {
    const Answer answer = enter(c.kind, c.keys);
    EXPECT_EQ(answer.text, c.text) << c.keys;
    EXPECT_EQ(answer.number, c.number) << c.keys;
  }
}

TEST_F(LineEntryTest, TheLineHoldsAtMost255Characters) {
  const std::string full(255, 'a');
  EXPECT_EQ(enter(AnswerKind::answer_text, full + "bc").text, full);
  // The b is dropped at the cap, so the backspace removes one of the 255 a's.
  EXPECT_EQ(enter(AnswerKind::answer_text, full + "b\b").text, std::string(254, 'a'));
  // 250 % 8 = 2 asks for 6 blanks, but the 255-character cap lets only 5 in.
  EXPECT_EQ(enter(AnswerKind::answer_text, std::string(250, 'a') + "\t").text,
            std::string(250, 'a') + std::string(5, ' '));
}

TEST_F(LineEntryTest, RedrawShowsWhatTheEntryOverwrote) {
  console.print_to_screen("XXXXXXXXXX", false);
  console.locate_cursor(1, 1);
  // Redraw restores the screen as the entry found it, so the c that covered an X is taken back to
  // X.
  EXPECT_EQ(enter(AnswerKind::answer_text, "abc\b").text, "ab");
  EXPECT_EQ(cells(1, 1, 10), "abXXXXXXXX");

  // A refused key is echoed, then taken back with the cell it covered.
  console.locate_cursor(1, 1);
  // The b left by the first entry is part of this entry's starting screen, so it reappears when
  // the refused x is taken back.
  EXPECT_EQ(enter(AnswerKind::answer_number, "1x").number, 1);
  EXPECT_EQ(cells(1, 1, 10), "1bXXXXXXXX");
}

TEST_F(LineEntryTest, AnAnswerReachingColumn100Wraps) {
  console.locate_cursor(3, 96);
  // Starting at column 96 leaves 5 cells on row 3, so "fgh" wraps to row 4.
  EXPECT_EQ(enter(AnswerKind::answer_text, "abcdefgh").text, "abcdefgh");
  EXPECT_EQ(cells(3, 96, 5), "abcde");
  EXPECT_EQ(cells(4, 1, 4), "fgh ");
  EXPECT_EQ(console.screen().cursor_row, 5);
  EXPECT_EQ(console.screen().cursor_column, 1);

  // Filling the row exactly leaves one line end, not two.
  console.locate_cursor(9, 96);
  // The five letters fill the row up to column 100 and leave a wrap pending, which the closing
  // line end takes as its one move down.
  EXPECT_EQ(enter(AnswerKind::answer_text, "abcde").text, "abcde");
  EXPECT_EQ(cells(9, 96, 5), "abcde");
  EXPECT_EQ(console.screen().cursor_row, 10);
  EXPECT_EQ(console.screen().cursor_column, 1);
}

TEST_F(LineEntryTest, ARefusedKeyPastTheRowEdgeLeavesTheNextRowAlone) {
  console.locate_cursor(7, 1);
  console.print_to_screen("keep", false);
  console.locate_cursor(6, 99);
  // The x echo wrapped onto row 7; restoring the starting screen brings "keep" back on that row.
  EXPECT_EQ(enter(AnswerKind::answer_number, "12x").number, 12);
  EXPECT_EQ(cells(6, 99, 2), "12");
  EXPECT_EQ(cells(7, 1, 4), "keep");
  EXPECT_EQ(console.screen().cursor_row, 7);
  EXPECT_EQ(console.screen().cursor_column, 1);
}

TEST_F(LineEntryTest, RedrawAfterTheEchoScrolledPutsTheScreenBack) {
  console.print_to_screen("top", false);
  console.locate_cursor(25, 1);
  console.print_to_screen("last row", false);
  console.locate_cursor(24, 95);
  // The echo of "gh" overwrote part of "last row". Restoring the starting snapshot on each
  // backspace puts those cells back before the answer is redrawn.
  EXPECT_EQ(enter(AnswerKind::answer_text, "abcdefgh\b\b\b\b").text, "abcd");
  // Only the closing line end scrolled: "top" went, row 2 came up.
  EXPECT_EQ(cells(23, 95, 6), "abcd  ");
  EXPECT_EQ(cells(24, 1, 100), std::string(100, ' '));
  EXPECT_EQ(cells(1, 1, 3), "   ");
  EXPECT_EQ(cells(25, 1, 8), "last row");
}

TEST_F(LineEntryTest, WithoutLineEndTheCursorStaysBehindTheAnswer) {
  console.print_to_screen("Port: ", false);
  // With no line end the cursor stays just past the answer: "Port: " plus "3" leaves it at column
  // 8.
  EXPECT_EQ(enter(AnswerKind::answer_number, "3", false).number, 3);
  EXPECT_EQ(console.screen().cursor_row, 1);
  EXPECT_EQ(console.screen().cursor_column, 8);
  EXPECT_FALSE(console.screen().cursor_visible);
}

TEST_F(LineEntryTest, KeysTypedBeforeTheCallComeFirst) {
  // Keys already queued on the console are read before the backend script, which here adds only
  // Enter.
  console.key_press('4', TypedKey{'4', 0}, true);
  console.key_press('2', TypedKey{'2', 0}, true);
  EXPECT_EQ(enter(AnswerKind::answer_number, "").number, 42);
}

// A pasted name arrives in one piece, more keys than the buffer holds.
TEST_F(LineEntryTest, ALinePastedBeforeTheCallArrivesWhole) {
  const std::string name = "north-workshop-store-room-may-2019";
  // The carriage return (13) ends the entry from the console's own queue, so no backend script is
  // needed.
  for (char c : name + "\r") {
    const auto byte = static_cast<std::uint8_t>(c);
    console.key_press(byte, TypedKey{byte, 0}, true);
  }
  EXPECT_EQ(input_statement(console, AnswerKind::answer_text, true).text, name);
  EXPECT_EQ(cells(1, 1, static_cast<int>(name.size())), name);
  EXPECT_EQ(console.screen().cursor_row, 2);
}

TEST_F(LineEntryTest, TheEndRequestEndsAWaitingEntry) {
  backend.type("12x");
  backend.end_request();
  backend.type_line("3");
  // check_end_request runs at the top of each loop pass, so the entry throws before it reaches the
  // scripted "3".
  EXPECT_THROW(input_statement(console, AnswerKind::answer_number, true), ProgramExit);
  EXPECT_EQ(cells(1, 1, 3), "12 ");
  // It was still waiting, cursor shown, after redrawing for the refused x.
  EXPECT_TRUE(console.screen().cursor_visible);
}

}  // namespace
}  // namespace pat
