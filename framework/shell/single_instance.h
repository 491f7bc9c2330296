#pragma once
// One running instance of a product per user: a second start asks the running one to come to the
// front, says so on the error output, and ends.
#include <string>

namespace Loom {

// The names a product's instance goes by: its mutex, held while it runs, and its notify message,
// which asks it to come to the front.
std::u16string InstanceMutexName(const std::string& product);
std::u16string InstanceNotifyName(const std::string& product);

// Asks the product's running instance (through its notify message) to come to the front and
// tells the error output which happened; returns the status the start ends with: 0 when it
// answered, 1 when it did not.
int AskRunningInstance(const std::string& product, const std::string& display_name);
// How long that ask waits for the answer (5 s unless set).
void SetInstanceAnswerWaitMs(int ms);

// A program's first step, before anything of its run is written: a switch the application
// object does not take fails the start (its fatal box, status 2), and a screen saver's start goes
// on to the set-up. Then, when the product already runs for this user, asks it as above and ends
// this process at once with that status, its run files untouched (a log opened here would rotate
// the running one's away, a leak report would land in the current folder). Otherwise returns, and
// the application's set-up takes the instance.
void EndIfAlreadyRunning(const std::string& product, const std::string& display_name);

}  // namespace Loom
