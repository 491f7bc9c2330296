/*
 * Reads the optional rule file beside the log's name and turns it into changes of the log limits.
 * The first record triggers read_log_ini_once_, which loads the text and passes it to
 * apply_log_rules. That loop takes one LogIniToken at a time and remembers two things between
 * tokens: the rule set named last, and the type of the token before, which tells a value which
 * kinds it is for. Text that makes no sense is skipped, and limits already changed stay changed if
 * reading stops early.
 */
#include "q/log_ini.h"

#include <atomic>
#include <cctype>
#include <climits>
#include <sstream>

#include "q/file.h"
#include "q/log.h"

namespace quern {
namespace {

bool is_blank(int c) { return c == ' ' || c == '\t'; }

// Stops at a line break, so the callers do not look past the end of the line for the rest of a
// name or value.
void skip_blanks(std::istream& in) {
  while (is_blank(in.peek())) in.get();
}

void skip_line(std::istream& in, std::string* rest = nullptr) {
  for (int c = in.get(); c != EOF && c != '\n'; c = in.get()) {
    if (rest) rest->push_back(static_cast<char>(c));
  }
}

// The character a backslash gives to the one after it; EOF when the text ends.
int escaped(std::istream& in) {
  int c = in.get();
  switch (c) {
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    default: return c;
  }
}

// Leading blanks are dropped, but in an unquoted name trailing ones stay: "[ ab ]" gives "ab ". A
// bracket ends the name even inside quotes; to be part of it, it needs a backslash.
void read_name(std::istream& in, std::string& name) {
  skip_blanks(in);
  int quote = in.peek();
  if (quote == '\'' || quote == '"') {
    in.get();
    for (;;) {
      int c = in.get();
      if (c == EOF || c == ']') return;
      if (c == quote) break;
      if (c == '\\' && (c = escaped(in)) == EOF) return;
      name.push_back(static_cast<char>(c));
    }
    // The closing bracket after the quote.
    skip_blanks(in);
    in.get();
    return;
  }
  for (;;) {
    int c = in.get();
    if (c == EOF || c == ']') return;
    if (c == '\\' && (c = escaped(in)) == EOF) return;
    name.push_back(static_cast<char>(c));
  }
}

void read_digits(std::istream& in, std::string& text) {
  while (std::isdigit(in.peek())) text.push_back(static_cast<char>(in.get()));
}

// The number a value text stands for, held within the range of an int.
int value_of(const std::string& text) {
  // The two "everything" texts map to the ends of the range: INT_MAX, and 0x80000001, which is
  // -2147483647.
  if (text == "+*") return INT_MAX;
  if (text == "-*") return static_cast<int>(0x80000001u);
  long long v = 0;
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    v = v * 10 + (text[i] - '0');
    // Held at each digit, so a long row of digits cannot overflow v, and -v still fits an int. A
    // huge negative number ends as -2147483647, the same as "-*".
    if (v > INT_MAX) v = INT_MAX;
  }
  return static_cast<int>(negative ? -v : v);
}

// A positive value only raises: 3 lifts a limit of 1 to 3 and leaves 5 alone. A negative one only
// lowers: -3 brings 5 down to 2, shutting out verbosity 3 and above.
void apply_value(LogLevels& levels, int kinds, int value) {
  if (value == static_cast<int>(0x80000001u)) {
    // Lowering with 0 gives a limit of -1, which shuts out verbosity 0 as well.
    levels.lower(kinds, 0);
  } else if (value > 0) {
    levels.raise(kinds, value);
  } else if (value < 0) {
    levels.lower(kinds, -value);
  } else {
    // Down to -1 and then up to 0, so the limit ends at exactly 0 wherever it stood.
    levels.lower(kinds, 0);
    levels.raise(kinds, 0);
  }
}

}  // namespace

// Reads one token and leaves the stream just after it. The text is emptied first because the
// caller reuses the same token.
void LogIniToken::read(std::istream& in) {
  text.clear();
  int c = in.get();
  while (c != EOF && std::isspace(c)) c = in.get();
  if (c == EOF) {
    type = kEnd;
    return;
  }
  switch (c) {
    case '[':
      read_name(in, text);
      type = kRuleName;
      return;
    case ';':
      skip_line(in);
      type = kComment;
      return;
    case '/':
      // A lone "/" goes together with the character after it.
      type = in.get() == '/' ? (skip_line(in), kComment) : kSkipped;
      return;
    case '#':
      while (std::isalpha(in.peek())) in.get();
      // The word after "#" is dropped and the rest of the line kept as text; apply_log_rules does
      // nothing with it.
      skip_line(in, &text);
      type = kDirective;
      return;
    case '*':
      text = "+*";
      type = kValue;
      return;
    case '+':
    case '-': {
      skip_blanks(in);
      int d = in.peek();
      // "+=" and "-=" are reserved and were never given a meaning: reading stops there.
      if (d == '=' || d == EOF) {
        type = kEnd;
        return;
      }
      d = in.get();
      text.push_back(static_cast<char>(c));
      if (d == '*') {
        text.push_back('*');
      } else if (std::isdigit(d)) {
        text.push_back(static_cast<char>(d));
        read_digits(in, text);
      } else {
        // A sign with no number means everything, so "-" before a letter reads as "-*". The
        // character taken is put back to start the next token.
        text.push_back('*');
        in.unget();
      }
      type = kValue;
      return;
    }
    case '=': {
      skip_blanks(in);
      int sign = 0;
      if (in.peek() == '+' || in.peek() == '-') {
        sign = in.get();
        skip_blanks(in);
      }
      int d = in.get();
      if (d == '*') {
        // "=*" and "=+*" both give "+*"; just a minus sign turns it into "-*".
        text = sign == '-' ? "-*" : "+*";
      } else if (d != EOF && std::isdigit(d)) {
        if (sign) text.push_back(static_cast<char>(sign));
        text.push_back(static_cast<char>(d));
        read_digits(in, text);
      } else {
        if (sign) text.push_back(static_cast<char>(sign));
        text.push_back('*');
        if (d != EOF) in.unget();
      }
      type = kValue;
      return;
    }
    default:
      // The first letter decides and the letters after it are swallowed, so "w", "warn" and
      // "warning" select the same kind.
      if (c == 'e' || c == 'w' || c == 'i') {
        while (std::isalpha(in.peek())) in.get();
        type = c == 'e' ? kSelectError : c == 'w' ? kSelectWarning : kSelectInfo;
      } else {
        type = kSkipped;
      }
      return;
  }
}

void apply_log_rules(std::istream& in) {
  ScopedLock guard(log_lock());
  std::string current;
  int previous = LogIniToken::kEnd;
  LogIniToken token;
  while (in) {
    token.read(in);
    if (token.type == LogIniToken::kEnd) break;
    // Skipped before previous is updated, so a comment may stand between a kind and its value.
    if (token.type == LogIniToken::kComment) continue;
    if (token.type == LogIniToken::kRuleName) {
      current = token.text;
      // Looked up for its side effect: the set is created from the defaults as they are now, even
      // if no value follows.
      if (current != "*" && current != "!") log_levels_for(current);
    } else if (token.type == LogIniToken::kValue) {
      // A value straight after a kind word gets that kind's bit: the second selector gives 1 << 1,
      // which is 2. After anything else it gets 7, all three kinds.
      int kinds = previous >= LogIniToken::kSelectError && previous <= LogIniToken::kSelectInfo
                      ? 1 << (previous - LogIniToken::kSelectError)
                      : 7;
      apply_value(*log_levels_for(current), kinds, value_of(token.text));
      // Forced, so a "*" value overwrites the named sets too, and rules for single names have to
      // come after it in the file.
      if (current == "*") propagate_default_levels(true);
    }
    previous = token.type;
  }
}

void read_log_ini() {
  // Records caused by reading the file (the opener's own lines) are dropped.
  struct Suppress {
    // A counter and not a flag, so nested uses add up. It sits in the master limits and drops
    // other threads' records as well while the file is read.
    Suppress() { ++master_log_levels.suppress; }
    ~Suppress() { --master_log_levels.suppress; }
  } suppress;
  try {
    File file;
    std::string name = exe_file_name() + ".log.ini";
    // No rule file is an ordinary case: the limits stay as they are.
    if (!open_file(file, name.c_str(), 1)) return;
    std::string text;
    char chunk[4096];
    for (int n; (n = file.read(chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<size_t>(n));
    std::istringstream in(text);
    apply_log_rules(in);
  } catch (...) {
    // A log call must not fail because of its rule file: the rules read so far stay.
  }
}

void read_log_ini_once_() {
  static std::atomic<bool> pending{true};
  // exchange lets just one caller through, and clears the flag before reading, so a record made
  // during the read does not start another. Threads arriving meanwhile go on without waiting for
  // the rules.
  if (pending.exchange(false)) read_log_ini();
}

}  // namespace quern
