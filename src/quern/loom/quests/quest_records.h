#pragma once
// The pieces the quest records of a saved game are made of, shared with the game's own quest
// state. Readers throw std::runtime_error on a damaged record.
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "src/quern/loom/quests/action.h"

namespace quern::loom::quests::records {

void write_bool(quern::io::OStream& out, bool value);
bool read_bool(quern::io::IStream& in);
void write_int(quern::io::OStream& out, int32_t value);
int32_t read_int(quern::io::IStream& in);
std::string read_string(quern::io::IStream& in);
// Lists and vectors may store -2 and the real count after it; maps and sets may not. A negative
// count is refused.
int32_t read_count(quern::io::IStream& in, bool sequence);
void write_count(quern::io::OStream& out, size_t count);

void write_names(quern::io::OStream& out, const std::list<std::string>& names);
std::list<std::string> read_names(quern::io::IStream& in);
void write_actions(quern::io::OStream& out, const std::list<Action>& actions);
std::list<Action> read_actions(quern::io::IStream& in);
void write_flags(quern::io::OStream& out, const std::vector<bool>& flags);
std::vector<bool> read_flags(quern::io::IStream& in);

}  // namespace quern::loom::quests::records
