#pragma once
// The base of every class an object stream writes and reads as an object record.
namespace quern {
namespace io {

class IStream;
class OStream;

class Object {
 public:
  Object() = default;
  Object(const Object&) = default;
  Object& operator=(const Object&) = default;

  // Puts the object's fields into the stream.
  virtual void write(OStream& stream) const = 0;
  // Fills a default-constructed object from the stream.
  virtual void read(IStream& stream) = 0;
  virtual ~Object();
};

}  // namespace io
}  // namespace quern
