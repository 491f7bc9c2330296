#pragma once
// The log rule file "<executable base name>.log.ini": sections name a rule, values raise or
// lower its limits for one kind (after a selector e, w or i) or for all three.
#include <istream>
#include <string>

namespace quern {

struct LogIniToken {
  enum Type {
    kSkipped = 0,
    kSelectError = 1,
    kSelectWarning = 2,
    kSelectInfo = 3,
    kRuleName = 4,
    kComment = 6,
    kValue = 7,
    kDirective = 8,
    kEnd = 9,
  };

  // Reads the next token. A sign followed by "=" (reserved, never implemented) ends the
  // reading like the end of the file.
  void read(std::istream& in);

  int type = kEnd;
  std::string text;
};

// Applies the tokens of an open stream to the rules.
void apply_log_rules(std::istream& in);

// Reads and applies the rule file beside the executable, if there is one. Records attempted
// meanwhile are dropped.
void read_log_ini();

// Reads the rule file unless a record was attempted before; the log channels call it.
void read_log_ini_once_();

}  // namespace quern
