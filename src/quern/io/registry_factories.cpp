/*
 * Puts factory names on a stream and finds factories again from what was written, in two layouts.
 * Both send a new name as length and bytes, and a known one as the number the registry holds for
 * it. Registry2 starts with that number, or with 0 ahead of a new name; Registry1 starts with the
 * length, or with 0 ahead of a number. A stream must therefore be read with the layout it was
 * written in.
 */
#include <string>

#include "q/exception.h"
#include "q/io/failure.h"
#include "q/io/istream.h"
#include "q/io/ostream.h"
#include "q/io/registry.h"
#include "q/log.h"

namespace quern {
namespace io {

namespace {

const char kEmptyName[] = "Invalid attempt to store empty factory name.";
// Readers refuse longer names, so a stream holding one could never be read back.
const char kLongName[] = "Invalid attempt to store a factory name longer than 4096 bytes.";
const size_t kMaxName = 4096;

bool failed(const Stream& stream) { return (stream.state() & Stream::fail) != 0; }

bool name_failed() {
  io_log_error().record() << "Failed to write factory name." << std::endl;
  return false;
}

bool id_failed() {
  io_log_error().record() << "Failed to write factory id." << std::endl;
  return false;
}

}  // namespace

bool Registry2::write_factory(OStream& stream, const char* name) {
  const std::string text = name ? name : "";
  const uint32_t known = written_name_id_(text);
  // 0 stands for a name this registry has not written yet, which is why 0 is free to serve as a
  // marker on the stream.
  if (known) {
    stream.write_int32(&known);
    return failed(stream) ? id_failed() : true;
  }
  if (text.empty()) QUERN_THROW(Exception(kEmptyName));
  if (text.size() > kMaxName) QUERN_THROW(Exception(kLongName));
  const uint32_t introduce = 0;
  stream.write_int32(&introduce);
  if (failed(stream)) return name_failed();
  const uint32_t length = static_cast<uint32_t>(text.size());
  stream.write_int32(&length);
  if (failed(stream) || !stream.write_bytes(text.data(), length)) return name_failed();
  // Recorded only once the bytes are out: after a failed write the name stays unknown, and a later
  // attempt introduces it again.
  add_written_name_(text);
  return true;
}

// The name "Ab" goes out as 2 and its two bytes, and the next time as 0 and its id. Registry2
// sends 0, 2 and the bytes, then the id alone.
bool Registry1::write_factory(OStream& stream, const char* name) {
  const std::string text = name ? name : "";
  const uint32_t known = written_name_id_(text);
  if (known) {
    const uint32_t zero = 0;
    stream.write_int32(&zero);
    if (failed(stream)) return id_failed();
    if (stream.good()) stream.write_int32(&known);
    return failed(stream) ? id_failed() : true;
  }
  if (text.empty()) QUERN_THROW(Failure(kEmptyName));
  if (text.size() > kMaxName) QUERN_THROW(Failure(kLongName));
  const uint32_t length = static_cast<uint32_t>(text.size());
  stream.write_int32(&length);
  if (failed(stream) || !stream.write_bytes(text.data(), length)) return name_failed();
  add_written_name_(text);
  return true;
}

AbstractFactory* Registry2::read_factory(IStream& stream, bool log_missing) {
  uint32_t v = 0;
  stream.read_int32(&v);
  // A failure on this first word returns null without a log line, unlike one on the second.
  if (failed(stream)) return nullptr;
  if (v > 0) {
    // Ids run from 1 to the number of factories read so far: with three read, 4 is reported
    // instead of looked up.
    if (v <= factories_read_count_()) return factory_read_(v);
    report_invalid_id_(stream, v);
    return nullptr;
  }
  uint32_t length = 0;
  stream.read_int32(&length);
  if (failed(stream)) {
    io_log_error().record() << "Failed to read factory name length." << std::endl;
    return nullptr;
  }
  return read_factory_name_(stream, length, log_missing);
}

AbstractFactory* Registry1::read_factory(IStream& stream, bool log_missing) {
  uint32_t v = 0;
  stream.read_int32(&v);
  if (failed(stream)) return nullptr;
  if (v > 0) return read_factory_name_(stream, v, log_missing);
  uint32_t id = 0;
  stream.read_int32(&id);
  if (failed(stream)) {
    io_log_error().record() << "Failed to read factory id." << std::endl;
    return nullptr;
  }
  if (id >= 1 && id <= factories_read_count_()) return factory_read_(id);
  report_invalid_id_(stream, id);
  return nullptr;
}

}  // namespace io
}  // namespace quern
