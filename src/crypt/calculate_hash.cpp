/*
 * Feeds a file to a Hash in page-sized chunks, either to its end or, with a nonzero length, up to
 * that many bytes. The hash is started and finished here, and the digest stays in it. A failed
 * open or allocation throws, while a failed read or close returns false.
 */
#include "q/crypt/calculate_hash.h"

#include <new>
#include <vector>

#include "q/file.h"
#include "win32/errors.h"

namespace quern {
namespace crypt {
namespace {

const char* const kFunction = "quern::crypt::calculate_hash";

// A failed read leaves its system code in the file's error; a clean end of file does not.
bool read_failed(File& file) {
  const SystemErrorInfo* error = dynamic_cast<const SystemErrorInfo*>(file.last_error());
  return error != nullptr && error->code != ERROR_SUCCESS;
}

}  // namespace

bool calculate_hash(const char* path, Hash& hash, unsigned length) {
  File file;
  if (!file.open(path, kFileRead | kFileBinary)) {
    ErrorInfo info(path, file.last_error());
    throw_reported(ThrowSite{__FILE__, 88, kFunction}, quern::Exception(&info));
  }

  std::vector<unsigned char> chunk;
  try {
    chunk.resize(static_cast<size_t>(AbstractFile::page_size()));
  } catch (const std::bad_alloc&) {
    throw_reported(ThrowSite{__FILE__, 94, kFunction}, quern::Exception("no memory"));
  }
  const int chunk_size = static_cast<int>(chunk.size());

  bool read_ok = true;
  hash.init();
  if (length == 0) {
    for (;;) {
      const int got = file.read(chunk.data(), chunk_size);
      if (got <= 0) break;
      hash.update(chunk.data(), static_cast<unsigned>(got));
    }
    read_ok = !read_failed(file);
  } else {
    const unsigned chunks = length / static_cast<unsigned>(chunk_size);
    const int rest = static_cast<int>(length % static_cast<unsigned>(chunk_size));
    // One turn more than the whole chunks, for the rest. With chunks of 4096, a length of 10000
    // gives 2 whole chunks and a rest of 1808; 8192 leaves no rest and stops at the break.
    for (unsigned i = 0; i <= chunks && read_ok; ++i) {
      const int want = i < chunks ? chunk_size : rest;
      if (want == 0) break;
      const int got = file.read(chunk.data(), want);
      if (got > 0) hash.update(chunk.data(), static_cast<unsigned>(got));
      // A file shorter than length is no failure: the digest then covers the bytes there were.
      if (got < want) read_ok = !read_failed(file);
    }
  }
  hash.finish();
  const bool closed = file.close();
  return closed && read_ok;
}

}  // namespace crypt
}  // namespace quern
