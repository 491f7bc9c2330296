#pragma once
// Plays the tracks of a play list (a text file, one music file name per line) one after another,
// in list order or at random, each faded in and faded out when replaced or stopped. The owner
// calls update once per application update.
#include <string>

namespace quern::loom {

class MusicPlayer_Impl_;

class MusicPlayer {
 public:
  MusicPlayer();
  ~MusicPlayer();
  MusicPlayer(const MusicPlayer&) = delete;
  MusicPlayer& operator=(const MusicPlayer&) = delete;

  // False when the file cannot be opened; the old list then stays.
  bool load_play_list(const std::string& file_name);
  void play();
  void stop();
  void update();
  void next();
  void pause();
  void resume();

  bool is_playing() const;
  bool is_paused() const;
  // 0 list order, 1 random; any other mode starts no track.
  int mode() const;
  void set_mode(int mode);
  void set_fade_in_speed(double speed);
  void set_fade_out_speed(double speed);
  const std::string& play_list_file() const;

 private:
  MusicPlayer_Impl_* impl_;
};

}  // namespace quern::loom
