/*
 * Keeps an ordered list of integer points and moves a float position along such a list as time
 * passes. A path is filled by hand, from an image's marked pixels or from a stream, and its edits
 * change the points in place. A motion only reads the path, through a pointer, and has to be
 * started before updates have an effect. Each update adds the elapsed time to the current segment,
 * places the position, and hands unused time to the next segment until none is left or the path
 * ends.
 */
#include "src/quern/loom/positions_path.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/media/graphics.h"
#include "framework/media/memory_image.h"
#include "q/exception.h"
#include "q/io/containers.h"

namespace quern::loom {

namespace {

constexpr char kPositionsPathSource[] = "src/quern/loom/PositionsPath";

// Halves round up, and negative values toward zero, as the stored points always have.
int stored(float value) { return static_cast<int>(value + 0.5f); }

// In float throughout, so points far apart cannot overflow.
float distance(const math::Point2<int>& a, const math::Point2<int>& b) {
  const float dx = float(b.x) - float(a.x);
  const float dy = float(b.y) - float(a.y);
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// Width and height serve the mirroring; they stay 0 for a path built by hand.
struct PositionsPath::Record {
  std::vector<math::Point2<int>> points;
  int width = 0;
  int height = 0;
};

PositionsPath::PositionsPath() : m_(std::make_unique<Record>()) {}

PositionsPath::PositionsPath(Loom::MemoryImage* image) : PositionsPath(image, by_colour) {}

// Delegates to the default constructor first, because load writes through m_ and needs the record
// to exist.
PositionsPath::PositionsPath(Loom::MemoryImage* image, const Comparator& comparator) : PositionsPath() {
  load(image, comparator);
}

PositionsPath::PositionsPath(const PositionsPath& other) : m_(std::make_unique<Record>(*other.m_)) {}

// Copies into the existing record, so a motion on this path meets the new points at its next
// segment but keeps the total length it measured in start.
PositionsPath& PositionsPath::operator=(const PositionsPath& other) {
  *m_ = *other.m_;
  return *this;
}

// Defined here because std::unique_ptr needs the complete Record to delete it.
PositionsPath::~PositionsPath() = default;

void PositionsPath::load(const std::shared_ptr<Loom::Image>& image, const Comparator& comparator) {
  load(image.get(), comparator);
}

// A null image leaves the earlier points and size as they were; an image whose copy yields no bits
// ends as an empty path.
void PositionsPath::load(Loom::Image* image, const Comparator& comparator) {
  if (!image) return;
  m_->width = image->mWidth;
  m_->height = image->mHeight;
  // Drawn into a cleared copy, so any kind of image reads as 32-bit ARGB.
  Loom::MemoryImage copy;
  copy.Create(m_->width, m_->height);
  copy.Clear();
  {
    Loom::Graphics g(&copy);
    g.DrawImage(image, 0, 0);
  }
  const uint32_t* bits = copy.GetBits();
  std::vector<PixelPoint> marked;
  bool colours_differ = false;
  for (int y = 0; y < m_->height && bits; ++y) {
    for (int x = 0; x < m_->width; ++x) {
      const uint32_t colour = bits[size_t(y) * m_->width + x];
      if (colour == 0) continue;
      // Comparing each marked pixel with the one before it is enough: if no neighbours differ, all
      // are equal.
      if (!marked.empty() && marked.back().colour != colour) colours_differ = true;
      marked.push_back(PixelPoint{colour, x, y});
    }
  }
  // Colours 0xFF000002 at (4, 0), 0xFF000001 at (1, 1) and 0xFF000002 at (2, 3) give, under
  // by_colour, the path (1, 1), (4, 0), (2, 3).
  if (colours_differ) std::stable_sort(marked.begin(), marked.end(), comparator);
  m_->points.clear();
  for (const PixelPoint& p : marked) m_->points.emplace_back(p.x, p.y);
}

void PositionsPath::add_point(const math::Point2<int>& point) { m_->points.push_back(point); }

// A count of zero or less adds nothing. The range must not lie in this path's own points, which
// std::vector::insert does not allow.
void PositionsPath::add_points(const math::Point2<int>* first, int count) {
  if (count > 0) m_->points.insert(m_->points.end(), first, first + count);
}

void PositionsPath::prepend_point(const math::Point2<int>& point) { m_->points.insert(m_->points.begin(), point); }

int PositionsPath::count() const { return int(m_->points.size()); }

bool PositionsPath::empty() const { return m_->points.empty(); }

// A negative int cast to unsigned becomes a huge index, so it throws as well.
const math::Point2<int>& PositionsPath::position(unsigned index) const {
  if (index >= m_->points.size())
    throw_runtime_error(ThrowSite{kPositionsPathSource, __LINE__, "quern::loom::PositionsPath::position"},
                        "Attempt to take non-existent positions-path's position");
  return m_->points[index];
}

bool PositionsPath::inside(const math::Point2<int>& corner, const math::Dimensions2<int>& size) const {
  return std::all_of(m_->points.begin(), m_->points.end(), [&](const math::Point2<int>& p) {
    return corner.x <= p.x && p.x <= corner.x + size.width && corner.y <= p.y && p.y <= corner.y + size.height;
  });
}

// With width 10, x 0 becomes 9 and 9 becomes 0, so a second call restores the points.
void PositionsPath::mirror_horizontally() {
  for (math::Point2<int>& p : m_->points) p.x = m_->width - p.x - 1;
}

void PositionsPath::mirror_vertically() {
  for (math::Point2<int>& p : m_->points) p.y = m_->height - p.y - 1;
}

void PositionsPath::translate(const math::Vector2<int>& offset) {
  for (math::Point2<int>& p : m_->points) {
    p.x += offset.x;
    p.y += offset.y;
  }
}

void PositionsPath::rotate(float angle, const math::Point2<int>& centre) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  for (math::Point2<int>& p : m_->points) {
    // Both offsets are taken before p.x is overwritten, since the new y depends on the old x.
    const float dx = float(p.x - centre.x);
    const float dy = float(p.y - centre.y);
    p.x = stored(float(centre.x) + (c * dx - s * dy));
    p.y = stored(float(centre.y) + (c * dy + s * dx));
  }
}

// Rounding loses detail: halving about 0 takes both 3 (1.5) and 4 (2.0) to 2, so doubling
// afterwards cannot restore them.
void PositionsPath::scale(float sx, float sy, const math::Point2<int>& centre) {
  for (math::Point2<int>& p : m_->points) {
    p.x = stored(float(centre.x) + sx * float(p.x - centre.x));
    p.y = stored(float(centre.y) + sy * float(p.y - centre.y));
  }
}

// The field order here must match read.
void PositionsPath::write(io::OStream& out) const {
  const int32_t version = 0;
  out.write_int32(&version);
  out.write_int32(&m_->width);
  out.write_int32(&m_->height);
  io::write_range(out, m_->points.begin(), m_->points.end(), m_->points.size());
}

void PositionsPath::read(io::IStream& in) {
  int32_t version = 0;
  in.read_int32(&version);
  in.read_int32(&m_->width);
  in.read_int32(&m_->height);
  // A count past the bytes left fails the read before it can reserve much.
  io::read_vector(in, m_->points);
}

// The path is not owned and has to outlive the motion. segment_time counts only the time spent in
// the current segment, and finished begins true so that update does nothing before start.
struct PositionsPathMotion::Record {
  const PositionsPath* path;
  float speed = 1.0f;
  float segment_time = 0;
  int index = 0;
  math::Point2<float> segment_start;
  math::Point2<float> position;
  math::Vector2<float> delta;
  float segment_length = 0;
  bool segment_ready = false;
  bool finished = true;
  bool reverse = false;
  float travelled = 0;
  float total_length = 0;
  bool loop = false;
};

PositionsPathMotion::PositionsPathMotion(const PositionsPath* path) : m_(std::make_unique<Record>()) {
  m_->path = path;
}

PositionsPathMotion::~PositionsPathMotion() = default;

void PositionsPathMotion::start(bool reverse) {
  const PositionsPath& path = *m_->path;
  // Nothing to move along: the motion stays finished.
  if (path.empty()) return;
  m_->reverse = reverse;
  m_->index = reverse ? path.count() - 1 : 0;
  const math::Point2<int>& first = path.position(unsigned(m_->index));
  m_->position = math::Point2<float>(float(first.x), float(first.y));
  // The points (0, 0), (3, 0), (3, 4) give 3 + 4 = 7; the closing stretch a loop adds from last to
  // first is not counted.
  m_->total_length = 0;
  for (int i = 1; i < path.count(); ++i)
    m_->total_length += distance(path.position(unsigned(i - 1)), path.position(unsigned(i)));
  m_->travelled = 0;
  m_->delta = math::Vector2<float>();
  m_->segment_time = 0;
  // The first segment is set up by the first update, so a set_loop call made after start still
  // counts for it.
  m_->segment_ready = false;
  m_->finished = false;
}

// With three points, going forward from index 2 gives 0 when looping and -1 otherwise; in reverse,
// index 0 gives 2 or -1.
int PositionsPathMotion::next_index_() const {
  const int count = m_->path->count();
  if (!m_->reverse) {
    if (m_->index + 1 < count) return m_->index + 1;
    return m_->loop ? 0 : -1;
  }
  if (m_->index - 1 >= 0) return m_->index - 1;
  return m_->loop ? count - 1 : -1;
}

bool PositionsPathMotion::begin_segment_() {
  const math::Point2<int>& start = m_->path->position(unsigned(m_->index));
  m_->segment_start = math::Point2<float>(float(start.x), float(start.y));
  const int next = next_index_();
  if (next == -1) return false;
  const math::Point2<int>& end = m_->path->position(unsigned(next));
  m_->delta = math::Vector2<float>(float(end.x) - m_->segment_start.x, float(end.y) - m_->segment_start.y);
  m_->segment_length = std::sqrt(m_->delta.x * m_->delta.x + m_->delta.y * m_->delta.y);
  return true;
}

// With length 10, speed 5 and 3 seconds in the segment, the distance is 15, so the position stops
// at the end and (15 - 10) / 5 = 1 second is returned. Needs a speed above zero, which update
// ensures.
float PositionsPathMotion::place_() {
  const float distance = m_->segment_time * m_->speed;
  // Repeated points make a segment without length: all its time is passed on, and the division by
  // the length below is avoided.
  if (m_->segment_length == 0) {
    m_->position = m_->segment_start;
    return distance / m_->speed;
  }
  float fraction = distance / m_->segment_length;
  float left = 0;
  if (fraction > 1) {
    fraction = 1;
    left = (distance - m_->segment_length) / m_->speed;
  }
  m_->position = math::Point2<float>(m_->segment_start.x + fraction * m_->delta.x,
                                     m_->segment_start.y + fraction * m_->delta.y);
  return left;
}

// On (0, 0), (10, 0), (10, 10) at speed 5, update(3) uses 2 seconds on the first segment and 1 on
// the second, ending at (10, 5) with progress 15 / 20. A speed of zero or less pauses the motion.
void PositionsPathMotion::update(float elapsed) {
  if (m_->finished || m_->speed <= 0) return;
  if (!m_->segment_ready) {
    if (!begin_segment_()) {
      finish();
      return;
    }
    m_->segment_ready = true;
  }
  m_->segment_time += elapsed;
  for (;;) {
    // Landing exactly on the last point leaves no time over, so the motion finishes only at a
    // later update that brings more time.
    const float left = place_();
    // A looping path of no length would hand its time round for ever.
    if (left == 0 || (m_->loop && m_->total_length == 0)) {
      m_->travelled += elapsed * m_->speed;
      return;
    }
    m_->index = next_index_();
    // Fails at the last point without looping; place_ has already put the position there.
    if (!begin_segment_()) break;
    m_->segment_time = left;
  }
  finish();
}

// Called early, it leaves the position where it is, though progress then gives 1.
void PositionsPathMotion::finish() {
  m_->travelled = m_->total_length;
  m_->finished = true;
}

void PositionsPathMotion::set_speed(float speed) { m_->speed = speed; }

float PositionsPathMotion::speed() const { return m_->speed; }

void PositionsPathMotion::set_loop(bool loop) { m_->loop = loop; }

math::Point2<float> PositionsPathMotion::position() const { return m_->position; }

bool PositionsPathMotion::finished() const { return m_->finished; }

bool PositionsPathMotion::reversed() const { return m_->reverse; }

float PositionsPathMotion::progress() const {
  if (m_->total_length == 0) return m_->finished ? 1.0f : 0.0f;
  return m_->travelled / m_->total_length;
}

}  // namespace quern::loom
