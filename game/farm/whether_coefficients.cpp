/*
 * Keeps three small tables of multipliers in step with the property manager. The constructor makes
 * one property holder per weather and registers three keys on each, every key with an updater that
 * writes straight into one table element. The accessors then only read the tables, so a changed
 * property shows at the next call.
 */
#include "game/farm/whether_coefficients.h"

#include <cstdlib>
#include <stdexcept>

#include "src/quern/loom/properties/value_updater.h"

namespace quern::fern_hollow {

namespace whether_coefficients_detail {

constexpr int kWeatherKinds = 3;

// Reads the text as the C run-time does (leading number, else 0) into one element.
class CoefficientUpdater : public properties::PropertyValueUpdaterBase {
 public:
  // Holds the vector by reference and update does not check the index, so the vector must outlive
  // the updater and keep at least index + 1 elements.
  CoefficientUpdater(std::vector<float>& values, int index) : values_(values), index_(index) {}
  void update(const std::string& text) override { values_[index_] = static_cast<float>(std::atof(text.c_str())); }

 private:
  std::vector<float>& values_;
  int index_;
};

float element_at(const std::vector<float>& values, int index) {
  if (index < 0 || index >= static_cast<int>(values.size())) throw std::out_of_range("invalid vector<T> subscript");
  return values[index];
}

}  // namespace whether_coefficients_detail

WhetherCoefficients::WhetherCoefficients()
    : product_(whether_coefficients_detail::kWeatherKinds, 1.0f),
      hungry_(whether_coefficients_detail::kWeatherKinds, 1.0f),
      bug_arrive_(whether_coefficients_detail::kWeatherKinds, 1.0f) {
  // The holder is a reference to the member pointer, so the assignment in the loop fills rain_,
  // sun_ or normal_ itself.
  struct Group {
    std::unique_ptr<quern::loom::LoomPropertyHolder>& holder;
    const char* name;
    int kind;
  };
  // The number is the table index the accessors use: "product" under the rain node lands in
  // product_[2], which product_k(2) returns.
  const Group groups[] = {
      {rain_, "root/common/whether/rain", 2},
      {sun_, "root/common/whether/sun", 1},
      {normal_, "root/common/whether/normal", 0},
  };
  for (const Group& group : groups) {
    group.holder = std::make_unique<quern::loom::LoomPropertyHolder>(group.name, false);
    for (const char* key : {"bug_arrive", "hungry", "product"}) {
      // This relies on coefficients returning a reference to the member; with a copy the updater
      // would be left pointing at a dead temporary.
      auto updater =
          std::make_shared<whether_coefficients_detail::CoefficientUpdater>(coefficients(key), group.kind);
      group.holder->property(key, 1.0f, updater);
    }
  }
}

// Members go in reverse order of declaration, so the holders are destroyed before the vectors
// their updaters write to.
WhetherCoefficients::~WhetherCoefficients() = default;

// The throw is of a C string, which a handler for std::exception does not catch.
std::vector<float>& WhetherCoefficients::coefficients(const std::string& key) {
  if (key == "bug_arrive") return bug_arrive_;
  if (key == "hungry") return hungry_;
  if (key == "product") return product_;
  throw "Unknown whether k type";
}

float WhetherCoefficients::product_k(int weather_kind) const {
  return whether_coefficients_detail::element_at(product_, weather_kind);
}
float WhetherCoefficients::hungry_k(int weather_kind) const {
  return whether_coefficients_detail::element_at(hungry_, weather_kind);
}
float WhetherCoefficients::bug_arrive_k(int weather_kind) const {
  return whether_coefficients_detail::element_at(bug_arrive_, weather_kind);
}

}  // namespace quern::fern_hollow
