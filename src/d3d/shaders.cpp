/*
 * Saves and restores shader descriptions and the dictionary that maps them to shader pairs. A
 * ShaderType travels as a version byte and a flat run of words, and the dictionary as a version
 * byte, a count, and then each key followed by its pair. Reading must mirror writing step by step,
 * since nothing in the stream marks where a field begins.
 */
#include "q/g/d3d/shaders.h"

#include <algorithm>

#include "q/io/factory.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/io/ptr_io.h"

namespace quern::g::d3d {

namespace {

quern::Factory<ShaderType, 3> shader_type_factory("class quern::g::d3d::ShaderType");
quern::Factory<ShaderPair, 2> shader_pair_factory("class quern::g::d3d::ShaderPair");
quern::Factory<ShadersDictionary, 2> shaders_dictionary_factory("class quern::g::d3d::ShadersDictionary");

}  // namespace

std::array<uint32_t, ShaderType::kWords> ShaderType::words() const {
  std::array<uint32_t, kWords> w;
  auto at = std::copy(singles.begin(), singles.end(), w.begin());
  at = std::copy(group_of_eight.begin(), group_of_eight.end(), at);
  std::copy(group_of_two.begin(), group_of_two.end(), at);
  return w;
}

// The inverse of words(): 0 to 4 are the singles, 5 to 12 the eight, and the rest the two. Change
// both together, or saved keys are misread.
void ShaderType::set_words(const std::array<uint32_t, kWords>& w) {
  std::copy(w.begin(), w.begin() + 5, singles.begin());
  std::copy(w.begin() + 5, w.begin() + 13, group_of_eight.begin());
  std::copy(w.begin() + 13, w.end(), group_of_two.begin());
}

void ShaderType::write(quern::io::OStream& stream) const {
  const uint8_t version = 0;
  stream.write_int8(&version);
  for (uint32_t word : words()) stream.write_int32(&word);
}

void ShaderType::read(quern::io::IStream& stream) {
  uint8_t version = 0;
  stream.read_int8(&version);
  std::array<uint32_t, kWords> w = words();
  for (uint32_t& word : w) stream.read_int32(&word);
  set_words(w);
}

void ShadersDictionary::write(quern::io::OStream& stream) const {
  const uint8_t version = 0;
  stream.write_int8(&version);
  const uint32_t count = static_cast<uint32_t>(entries.size());
  stream.write_int32(&count);
  for (const auto& [key, pair] : entries) {
    key.write(stream);
    quern::io::write_shared_ptr(stream, pair);
  }
}

void ShadersDictionary::read(quern::io::IStream& stream) {
  uint8_t version = 0;
  stream.read_int8(&version);
  entries.clear();
  uint32_t count = 0;
  stream.read_int32(&count);
  // The count is not trusted: a damaged stream ends the loop by failing.
  for (uint32_t i = 0; i < count && stream.good(); ++i) {
    ShaderType key;
    key.read(stream);
    // A key cut short must not enter the map.
    if (!stream.good()) break;
    boost::shared_ptr<ShaderPair> pair;
    quern::io::read_shared_ptr(stream, pair);
    if (!stream.good()) break;
    // A repeated key keeps the pair read last.
    entries[key] = pair;
  }
}

ShadersProcessor::ShadersProcessor(Device* device) : device_(device) {
  Entry first;
  first.device = device;
  // The entry points back at this object, so a plain copy of the processor would still refer to
  // the first one.
  first.processor = this;
  entries_.push_back(first);
}

}  // namespace quern::g::d3d
