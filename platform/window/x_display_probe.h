#pragma once
// A first word with the X display a start is to show its windows on, before SDL opens it: SDL's
// connection waits for the server's answer with no time limit, and a refusal reaches the player
// only as the server's words on the error output, beside SDL's own.
#include <string>

namespace platform::window {

// How long the display has to answer the connection, from the connection's start: its host's
// name lookup included.
constexpr int kXDisplayAnswerSeconds = 15;

// Why the X display `display` (as DISPLAY names it) cannot show windows: it did not answer within
// `seconds`, or its server refused the connection (with the server's reason). Empty when it took
// the connection, and when this cannot tell: a form of name not known here, no connection made,
// a server that closed it without a word, an authorization only SDL's connection can give. SDL's
// own try then says what it finds. The connection setup's authorization is the one Xlib's would
// send: the first MIT-MAGIC-COOKIE-1 entry of the authority file that matches the display.
std::string x_display_unusable(const std::string& display, int seconds);

}  // namespace platform::window
