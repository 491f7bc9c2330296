// The two vertex layouts, vertex lists and the batch renderer against the runtime: the ranges it
// locks in pooled buffers, and the draws and vertices the runtime receives.
#include <cstring>
#include <stdexcept>
#include <vector>

#include "d3d_fixture.h"
#include "q/g/d3d/batch_renderer.h"
#include "q/g/d3d/excd3d.h"
#include "q/g/d3d/vertex_buffer.h"
#include "q/g/d3d/vertex_list.h"

namespace d3d_test {
namespace {

using namespace quern::g::d3d;

std::vector<uint8_t> bytes_of(const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return std::vector<uint8_t>(b, b + n);
}

TEST(VertexLayouts, FieldsLieWhereTheirFvfCodesPutThem) {
  const _D3DTLVERTEX tl = tl_vertex(1.0f, 2.0f, 0.5f, 1.0f, 0x11223344, 0.25f, 0.75f, -1.0f, 4.0f);
  const std::vector<uint8_t> tl_bytes = {
      0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00,
      0x80, 0x3F, 0x44, 0x33, 0x22, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3E,
      0x00, 0x00, 0x40, 0x3F, 0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x80, 0x40};
  EXPECT_EQ(bytes_of(&tl, sizeof tl), tl_bytes);
  EXPECT_EQ(VertexFormat<_D3DTLVERTEX>::fvf, 0x2C4u);
  EXPECT_EQ(VertexFormat<_D3DTLVERTEX>::stride, 40u);

  const _D3DVERTEX v = model_vertex(1.0f, 2.0f, 0.5f, 0xAABBCCDD, 0.25f, 0.75f);
  const std::vector<uint8_t> v_bytes = {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x3F,
                                        0xDD, 0xCC, 0xBB, 0xAA, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3E,
                                        0x00, 0x00, 0x40, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(bytes_of(&v, sizeof v), v_bytes);
  EXPECT_EQ(VertexFormat<_D3DVERTEX>::fvf, 0x2C2u);
  EXPECT_EQ(VertexFormat<_D3DVERTEX>::stride, 36u);
}

TEST(VertexLayouts, ColoursPackAsArgbWithoutMasking) {
  struct Row {
    int r, g, b, a;
    uint32_t packed;
  };
  const Row rows[] = {
      {0x12, 0x34, 0x56, 0x78, 0x78123456u},
      {255, 255, 255, 0, 0x00FFFFFFu},
      // A red of 0x1FF reaches into alpha's lowest bit.
      {0x1FF, 0, 0, 0x10, 0x11FF0000u},
      {0, 0x100, 0x01, 0xFF, 0xFF010001u},
  };
  for (const Row& row : rows) EXPECT_EQ(pack_diffuse(row.r, row.g, row.b, row.a), row.packed) << row.packed;
}

TEST(VertexLists, FirstHundredStayInPlaceThenTheHeapKeepsThemAll) {
  VertexList<_D3DVERTEX> list;
  for (int i = 0; i < 100; ++i) list.push_back(model_vertex(static_cast<float>(i), 0, 0, 0, 0, 0));
  EXPECT_TRUE(list.in_place());
  EXPECT_EQ(list.capacity(), 100u);
  list.push_back(model_vertex(100, 0, 0, 0, 0, 0));
  EXPECT_FALSE(list.in_place());
  EXPECT_EQ(list.capacity(), 200u);
  ASSERT_EQ(list.size(), 101u);
  for (uint32_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].x, static_cast<float>(i));

  // A copy owns its own vertices; clearing keeps the storage.
  VertexList<_D3DVERTEX> copy(list);
  copy[0].x = -1;
  EXPECT_EQ(list[0].x, 0.0f);
  list.clear();
  EXPECT_EQ(list.size(), 0u);
  EXPECT_EQ(list.capacity(), 200u);
  list.reserve(450);
  EXPECT_EQ(list.capacity(), 450u);
  list.reserve(10);
  EXPECT_EQ(list.capacity(), 450u);
  VertexList<_D3DVERTEX> small;
  small.push_back(model_vertex(7, 0, 0, 0, 0, 0));
  copy = small;
  EXPECT_EQ(copy.size(), 1u);
  EXPECT_EQ(copy[0].x, 7.0f);
}

class BatchTest : public SceneTest {
 protected:
  // Vertex i somewhere on the target, with i in the low 24 bits of its colour.
  static _D3DTLVERTEX numbered(uint32_t i) {
    return tl_vertex(static_cast<float>(i % 300), static_cast<float>(i % 200), 0, 1, 0xFF000000u | i, 0, 0);
  }
  static void write(BatchRenderer<_D3DTLVERTEX>& batch, uint32_t first, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) batch.next()[i] = numbered(first + i);
    batch.add_count(n);
  }
  // The vertices of every draw the runtime journaled, in order.
  static std::vector<uint32_t> drawn_colours() {
    std::vector<uint32_t> colours;
    for (const td::DrawRecord& r : td::journal())
      for (UINT v = 0; v < r.vertex_count(); ++v) colours.push_back(r.vertex_dword(v, 16) & 0xFFFFFF);
    return colours;
  }
  static std::vector<uint32_t> sequence(uint32_t first, uint32_t n) {
    std::vector<uint32_t> s;
    for (uint32_t i = 0; i < n; ++i) s.push_back(first + i);
    return s;
  }
};

template <class V>
void expect_first_range(Device& d, uint32_t primitives, uint32_t capacity) {
  BatchRenderer<V> batch;
  EXPECT_EQ(batch.primitive_type(), static_cast<D3DPRIMITIVETYPE>(0x7FFFFFFF));
  batch.begin(&d, primitives);
  const uint32_t stride = VertexFormat<V>::stride;
  EXPECT_TRUE(batch.begun());
  EXPECT_EQ(batch.capacity(), capacity);
  EXPECT_EQ(batch.buffer(), d.texture_context().dynamic_vertex_buffers.at(0).get());
  // A fresh buffer: the first range starts one vertex in.
  EXPECT_EQ(batch.start_vertex(), 1u);
  EXPECT_EQ(batch.start_byte(), stride);
  EXPECT_EQ(batch.buffer()->position(), stride + capacity * stride);
  EXPECT_EQ(batch.buffer()->lock_count(), 1u);
  EXPECT_EQ(d.fvf(), VertexFormat<V>::fvf);
  const td::DeviceSnapshot s = td::snapshot(d.d3d_device());
  EXPECT_EQ(s.fvf, VertexFormat<V>::fvf);
  EXPECT_EQ(s.streams[0].buffer, batch.buffer()->d3d_buffer());
  EXPECT_EQ(s.streams[0].stride, stride);
  EXPECT_EQ(s.streams[0].offset, 0u);
  batch.end();
  EXPECT_FALSE(batch.begun());
  EXPECT_EQ(batch.buffer()->lock_count(), 0u);
}

TEST_F(BatchTest, BeginLocksAFirstRangeOneVertexIntoAFreshBuffer) {
  struct Row {
    uint32_t primitives, capacity;
  };
  for (const Row row : {Row{2, 6}, Row{21844, 65532}, Row{21845, 60000}, Row{30000, 60000}}) {
    SCOPED_TRACE(row.primitives);
    device_->texture_context().dynamic_vertex_buffers.clear();
    expect_first_range<_D3DTLVERTEX>(*device_, row.primitives, row.capacity);
    device_->texture_context().dynamic_vertex_buffers.clear();
    expect_first_range<_D3DVERTEX>(*device_, row.primitives, row.capacity);
  }
}

TEST_F(BatchTest, RangesFollowTheLastLockUntilTheBufferIsFull) {
  BatchRenderer<_D3DTLVERTEX> batch;
  batch.begin(device_.get(), 2);
  VertexBuffer* buffer = batch.buffer();
  EXPECT_EQ(buffer->size(), 400512u);
  // Behind the first range (bytes 40..280) one vertex is skipped.
  batch.unlock();
  batch.relock();
  EXPECT_EQ(batch.start_byte(), 320u);
  EXPECT_EQ(batch.start_vertex(), 8u);
  batch.end();

  // Another layout continues on the same buffer, counting its own stride from the position
  // (560 is vertex 15 of 36 bytes; vertex 16 starts the range).
  EXPECT_EQ(buffer->position(), 560u);
  BatchRenderer<_D3DVERTEX> other;
  other.begin(device_.get(), 10);
  EXPECT_EQ(other.buffer(), buffer);
  EXPECT_EQ(other.start_byte(), 576u);
  EXPECT_EQ(other.start_vertex(), 16u);
  other.end();

  // A range that no longer fits behind the last lock discards the buffer and starts at 0.
  BatchRenderer<_D3DTLVERTEX> big;
  big.begin(device_.get(), 3000);
  EXPECT_EQ(big.start_byte(), 1680u);
  big.unlock();
  big.relock();
  EXPECT_EQ(big.start_byte(), 0u);
  EXPECT_EQ(big.start_vertex(), 0u);
  EXPECT_EQ(buffer->position(), 360000u);
  big.end();

  // After a present every pooled buffer is full: the next lock discards.
  device_->end_scene();
  device_->present(nullptr, nullptr, nullptr);
  EXPECT_EQ(buffer->position(), buffer->size());
  device_->begin_scene();
  batch.begin(device_.get(), 2);
  EXPECT_EQ(batch.start_byte(), 0u);
  EXPECT_EQ(batch.start_vertex(), 0u);
  EXPECT_EQ(buffer->position(), 240u);
}

TEST_F(BatchTest, SubmitCountsPrimitivesByType) {
  struct Row {
    D3DPRIMITIVETYPE type;
    uint32_t primitives;
    uint32_t vertices_read;
    uint32_t triangles;
  };
  const Row rows[] = {
      {D3DPT_TRIANGLELIST, 2, 6, 2},
      {D3DPT_TRIANGLEFAN, 5, 7, 5},
      {D3DPT_TRIANGLESTRIP, 5, 7, 5},
      {D3DPT_LINELIST, 3, 6, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    td::clear_journal();
    device_->end_scene();
    device_->begin_scene();
    BatchRenderer<_D3DTLVERTEX> batch;
    batch.set_primitive_type(row.type);
    batch.begin(device_.get(), 4);
    write(batch, 0, 7);
    const uint32_t start = batch.start_vertex();
    batch.end();
    const std::vector<td::DrawRecord> draws = td::journal();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].method, "DrawPrimitive");
    EXPECT_EQ(draws[0].type, row.type);
    EXPECT_EQ(draws[0].primitive_count, row.primitives);
    EXPECT_EQ(draws[0].fvf, 0x2C4u);
    EXPECT_NE(start, 0u);
    // The draw reads the range the vertices were written into.
    EXPECT_EQ(drawn_colours(), sequence(0, row.vertices_read));
    EXPECT_EQ(device_->scene_stats().triangles, row.triangles);
    EXPECT_EQ(device_->scene_stats().draw_calls, 1u);
  }
}

TEST_F(BatchTest, TooFewVerticesForOnePrimitiveDrawNothing) {
  for (D3DPRIMITIVETYPE type : {D3DPT_TRIANGLEFAN, D3DPT_TRIANGLELIST}) {
    BatchRenderer<_D3DTLVERTEX> batch;
    batch.set_primitive_type(type);
    batch.begin(device_.get(), 2);
    write(batch, 0, 1);
    batch.end();
  }
  EXPECT_EQ(td::journal().size(), 0u);
  EXPECT_EQ(device_->scene_stats().draw_calls, 0u);
}

TEST_F(BatchTest, FitDrawsWhatIsPendingAndLocksARangeLargeEnough) {
  BatchRenderer<_D3DTLVERTEX> batch;
  batch.set_primitive_type(D3DPT_TRIANGLELIST);
  batch.begin(device_.get(), 100);
  EXPECT_EQ(batch.capacity(), 300u);

  // Nothing pending: a 500-vertex range is locked before writing, and the first let go of.
  batch.fit(500);
  EXPECT_EQ(batch.capacity(), 500u);
  EXPECT_EQ(batch.start_byte(), 40u + 300u * 40u + 40u);
  EXPECT_EQ(batch.buffer()->lock_count(), 1u);
  EXPECT_EQ(td::journal().size(), 0u);

  write(batch, 0, 498);
  batch.fit(2);  // still fits
  EXPECT_EQ(batch.count(), 498u);
  batch.fit(3);
  EXPECT_EQ(batch.count(), 0u);
  EXPECT_EQ(batch.buffer()->lock_count(), 1u);
  ASSERT_EQ(td::journal().size(), 1u);
  EXPECT_EQ(td::journal()[0].primitive_count, 166u);
  write(batch, 498, 3);
  batch.end();
  EXPECT_EQ(drawn_colours(), sequence(0, 501));
  EXPECT_EQ(batch.buffer()->lock_count(), 0u);

  // The pool hands the buffer out again: no lock was left behind.
  EXPECT_EQ(device_->dynamic_vertex_buffer(0, 40, 10, 0), batch.buffer());
  EXPECT_EQ(device_->texture_context().dynamic_vertex_buffers.size(), 1u);
}

TEST_F(BatchTest, FitBeyondThePooledBufferTakesALargerOne) {
  BatchRenderer<_D3DTLVERTEX> batch;
  batch.set_primitive_type(D3DPT_TRIANGLELIST);
  batch.begin(device_.get(), 100);
  VertexBuffer* small = batch.buffer();
  EXPECT_EQ(small->size(), 400512u);
  write(batch, 0, 30);
  batch.fit(30000);
  // The idle pooled buffer was too small: a buffer of exactly the range takes its place.
  ASSERT_EQ(device_->texture_context().dynamic_vertex_buffers.size(), 1u);
  EXPECT_EQ(device_->texture_context().dynamic_vertex_buffers[0].get(), batch.buffer());
  EXPECT_EQ(batch.buffer()->size(), 30000u * 40u);
  EXPECT_EQ(batch.start_byte(), 0u);
  EXPECT_EQ(batch.capacity(), 30000u);
  write(batch, 30, 30000);
  batch.end();
  // The thirty vertices before and all after, nothing lost or overwritten.
  EXPECT_EQ(drawn_colours(), sequence(0, 30030));
  const td::DeviceSnapshot s = td::snapshot(device_->d3d_device());
  EXPECT_EQ(s.streams[0].buffer, batch.buffer()->d3d_buffer());
}

TEST_F(BatchTest, LongListsGoInPiecesOfWholePrimitives) {
  std::vector<_D3DTLVERTEX> piece;
  for (uint32_t i = 0; i < 70000; ++i) piece.push_back(numbered(i));
  BatchRenderer<_D3DTLVERTEX> batch;
  batch.set_primitive_type(D3DPT_TRIANGLELIST);
  batch.begin(device_.get(), 100);
  batch.append(piece.data(), 3);
  batch.append(piece.data() + 3, 69997);
  batch.end();
  const std::vector<td::DrawRecord> draws = td::journal();
  std::vector<UINT> counts;
  for (const td::DrawRecord& r : draws) counts.push_back(r.primitive_count);
  // The first three, then 60000 vertices, then the last 9997 (of which one is left over).
  EXPECT_EQ(counts, (std::vector<UINT>{1, 20000, 3332}));
  std::vector<uint32_t> expected = sequence(0, 69999);
  EXPECT_EQ(drawn_colours(), expected);

  // A range cannot hold more than 65535 vertices, and a fan cannot be cut.
  batch.begin(device_.get(), 2);
  EXPECT_THROW(batch.fit(70000), std::length_error);
  batch.set_primitive_type(D3DPT_TRIANGLEFAN);
  EXPECT_THROW(batch.append(piece.data(), 70000), std::length_error);
  EXPECT_THROW(batch.add_count(7), std::length_error);
  batch.end();
  EXPECT_THROW(batch.fit(3), std::logic_error);
}

TEST_F(BatchTest, EndingTwiceOrAfterTheCallersOwnSubmitDrawsOnce) {
  {
    BatchRenderer<_D3DTLVERTEX> batch;
    batch.set_primitive_type(D3DPT_TRIANGLELIST);
    batch.begin(device_.get(), 2);
    write(batch, 0, 3);
    batch.unlock();
    batch.submit();
    batch.end();
    batch.end();
    // The destructor ends once more.
  }
  {
    BatchRenderer<_D3DTLVERTEX> batch;
    batch.set_primitive_type(D3DPT_TRIANGLELIST);
    batch.begin(device_.get(), 2);
    write(batch, 3, 3);
    // Left to the destructor.
  }
  EXPECT_EQ(drawn_colours(), sequence(0, 6));
  EXPECT_EQ(device_->texture_context().dynamic_vertex_buffers.at(0)->lock_count(), 0u);
}

TEST_F(BatchTest, VertexBufferLocksRoundSizesAndSurviveResets) {
  VertexBuffer managed(device_.get());
  managed.create(33, 0, D3DPOOL_MANAGED);
  EXPECT_EQ(managed.size(), 64u);
  EXPECT_EQ(managed.d3d_buffer(), nullptr);
  uint8_t* p = static_cast<uint8_t*>(managed.lock(0, 0, 0));
  ASSERT_NE(managed.d3d_buffer(), nullptr);
  for (int i = 0; i < 64; ++i) p[i] = static_cast<uint8_t>(i);
  managed.unlock();
  // Plain locks leave the position alone.
  EXPECT_EQ(managed.position(), 0u);
  const uint8_t* back = static_cast<const uint8_t*>(managed.lock(16, 8, D3DLOCK_READONLY));
  EXPECT_EQ(bytes_of(back, 4), (std::vector<uint8_t>{16, 17, 18, 19}));
  managed.unlock();

  // A refused lock raises and counts nothing.
  td::inject("VertexBuffer.Lock", D3DERR_INVALIDCALL);
  EXPECT_THROW(managed.lock(0, 8, 0), ExcD3d);
  EXPECT_EQ(managed.lock_count(), 0u);

  // A reset takes the default-pool buffer only; its next lock makes a new one.
  VertexBuffer* pooled = device_->dynamic_vertex_buffer(0, 40, 10, 0);
  pooled->lock(0, 40, D3DLOCK_DISCARD);
  pooled->unlock();
  device_->end_scene();
  td::lose_device(0);
  device_->restore();
  EXPECT_EQ(pooled->d3d_buffer(), nullptr);
  ASSERT_NE(managed.d3d_buffer(), nullptr);
  back = static_cast<const uint8_t*>(managed.lock(60, 4, D3DLOCK_READONLY));
  EXPECT_EQ(bytes_of(back, 4), (std::vector<uint8_t>{60, 61, 62, 63}));
  managed.unlock();
  pooled->lock(40, 40, D3DLOCK_NOOVERWRITE);
  EXPECT_NE(pooled->d3d_buffer(), nullptr);
  EXPECT_EQ(pooled->position(), 80u);
  pooled->unlock();
  device_->begin_scene();
}

}  // namespace
}  // namespace d3d_test
