#pragma once
// The exception of a failed Direct3D call and the check every call of the wrapper goes through.
#include "d3d9/d3d9.h"
#include "q/exception.h"

namespace quern::g::d3d {

// Carries the failed result; its text is the bare name the error library gives the result
// ("D3DERR_INVALIDCALL").
class ExcD3d : public quern::Exception {
 public:
  explicit ExcD3d(HRESULT result) : result_(result) {}

  HRESULT result() const { return result_; }

 protected:
  void format_message(char* buffer) const override;

 private:
  HRESULT result_;
};

// Reports and throws an ExcD3d for a failed result. Device loss (D3DERR_DEVICELOST,
// D3DERR_DEVICENOTRESET) passes: the device's present and restore deal with it.
void check_res(HRESULT result);

}  // namespace quern::g::d3d
