#pragma once
// Entries for the game's own files: saved games, user records, the delayed patch actions list,
// quest files, high-score tables and the statistics state (see progress_entries.cpp for each
// input's layout).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quern::io {
class IStream;
class OStream;
}  // namespace quern::io

namespace fuzz {

// An object stream over the bytes, read with the game's profile readers' exception mask; true
// when the read ended cleanly.
bool read_progress_bytes(const uint8_t* data, size_t size, const std::function<void(quern::io::IStream&)>& read);
// What a writer puts into an object stream.
std::string progress_bytes_of(const std::function<void(quern::io::OStream&)>& write);

bool saved_game(const uint8_t* data, size_t size);
bool user_record(const uint8_t* data, size_t size);
bool delayed_actions(const uint8_t* data, size_t size);
bool quest_file(const uint8_t* data, size_t size);
bool high_score_table(const uint8_t* data, size_t size);
bool statistics_state(const uint8_t* data, size_t size);
bool saved_game_played(const uint8_t* data, size_t size);
bool profile_folder(const uint8_t* data, size_t size);

std::vector<std::string> saved_game_seeds();
std::vector<std::string> user_record_seeds();
std::vector<std::string> delayed_actions_seeds();
std::vector<std::string> quest_file_seeds();
std::vector<std::string> high_score_table_seeds();
std::vector<std::string> statistics_state_seeds();
std::vector<std::string> saved_game_played_seeds();
std::vector<std::string> profile_folder_seeds();

}  // namespace fuzz
