#pragma once
// A process-wide slot for the function that makes objects of a class another library builds.
// The library that builds the class installs its maker; until then make() makes nothing, and
// the caller skips the steps that would use the object.
#include <functional>
#include <utility>

namespace quern::fern_hollow {

template <class Signature>
class Maker;

template <class Made, class... Args>
class Maker<Made(Args...)> {
 public:
  using Function = std::function<Made(Args...)>;

  // An empty function removes the maker.
  void install(Function function) { function_ = std::move(function); }
  void remove() { function_ = nullptr; }
  bool installed() const { return static_cast<bool>(function_); }
  // An empty object when no maker is installed.
  Made make(Args... args) const { return function_ ? function_(std::forward<Args>(args)...) : Made(); }

 private:
  Function function_;
};

}  // namespace quern::fern_hollow
