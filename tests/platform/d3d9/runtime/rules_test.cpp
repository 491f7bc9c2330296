// The rules Direct3D 9 answers with D3DERR_INVALIDCALL: lock flags by pool and usage, the copies'
// pools, formats and levels, draws outside a scene, and Reset while default-pool objects live.
#include <cstring>

#include "runtime_fixture.h"

namespace d3d_test {
namespace {

// The pool's numeric value is the index, so the names must stay in enum order: default 0, managed
// 1, system memory 2, scratch 3. There is no range check, and a caller must pass one of these
// four.
const char* pool_name(D3DPOOL pool) {
  static const char* const kNames[] = {"DEFAULT", "MANAGED", "SYSTEMMEM", "SCRATCH"};
  return kNames[pool];
}

// Shared by the texture and the vertex buffer tables: a resource is created with this pool and
// usage, then locked once with these flags.
struct LockCase {
  D3DPOOL pool;
  DWORD usage;
  DWORD flags;
  HRESULT expected;
};

using RulesTest = D3dTest;

TEST_F(RulesTest, TextureLockFlagsSuitPoolAndUsage) {
  make_device();
  // Discard needs dynamic usage, and adding read-only to it contradicts it. The single bit 0x1 is
  // no lock flag at all and is refused instead of ignored. Dynamic usage is also what makes a
  // default-pool texture lockable with no flags.
  const LockCase cases[] = {
      {D3DPOOL_MANAGED, 0, 0, D3D_OK},
      {D3DPOOL_MANAGED, 0, D3DLOCK_READONLY, D3D_OK},
      {D3DPOOL_MANAGED, 0, D3DLOCK_NO_DIRTY_UPDATE, D3D_OK},
      {D3DPOOL_MANAGED, 0, D3DLOCK_DISCARD, D3DERR_INVALIDCALL},
      {D3DPOOL_MANAGED, 0, D3DLOCK_NOOVERWRITE, D3DERR_INVALIDCALL},
      {D3DPOOL_MANAGED, 0, 0x1, D3DERR_INVALIDCALL},
      {D3DPOOL_SYSTEMMEM, 0, 0, D3D_OK},
      {D3DPOOL_SYSTEMMEM, D3DUSAGE_DYNAMIC, D3DLOCK_DISCARD, D3D_OK},
      {D3DPOOL_SCRATCH, 0, D3DLOCK_READONLY, D3D_OK},
      // A static default-pool texture lives where the CPU cannot reach.
      {D3DPOOL_DEFAULT, 0, 0, D3DERR_INVALIDCALL},
      {D3DPOOL_DEFAULT, 0, D3DLOCK_READONLY, D3DERR_INVALIDCALL},
      {D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET, 0, D3DERR_INVALIDCALL},
      {D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC, 0, D3D_OK},
      {D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC, D3DLOCK_DISCARD, D3D_OK},
      {D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC, D3DLOCK_DISCARD | D3DLOCK_READONLY, D3DERR_INVALIDCALL},
  };
  for (const LockCase& c : cases) {
    // std::hex comes after the usage, so the usage is printed in decimal and only the flags in
    // hexadecimal.
    SCOPED_TRACE(testing::Message() << pool_name(c.pool) << " usage " << c.usage << " flags " << std::hex << c.flags);
    Com<IDirect3DTexture9> t = texture(16, 8, 1, c.usage, D3DFMT_A8R8G8B8, c.pool);
    ASSERT_TRUE(t);
    // Both fields start with values no lock would return, so the null check below shows that a
    // failed lock really cleared the pointer.
    D3DLOCKED_RECT locked = {123, reinterpret_cast<void*>(1)};
    EXPECT_EQ(t->LockRect(0, &locked, nullptr, c.flags), c.expected);
    if (c.expected != D3D_OK) {
      EXPECT_EQ(locked.pBits, nullptr);
      // A refused lock must not count as a lock, so there is nothing to undo.
      EXPECT_EQ(t->UnlockRect(0), D3DERR_INVALIDCALL);
      continue;
    }
    EXPECT_NE(locked.pBits, nullptr);
    // Sixteen pixels of four bytes each give 64 bytes a row.
    EXPECT_EQ(locked.Pitch, 64);
    EXPECT_EQ(t->UnlockRect(0), D3D_OK);
  }
}

TEST_F(RulesTest, VertexBufferLockFlagsSuitUsage) {
  make_device();
  // Buffers differ from textures in the default pool: a static one can be locked. Write-only usage
  // rules out a read-only lock, and discard and no-overwrite cannot be combined even on a dynamic
  // buffer, since one gives up the old contents and the other promises to keep them.
  const LockCase cases[] = {
      {D3DPOOL_MANAGED, 0, 0, D3D_OK},
      {D3DPOOL_MANAGED, 0, D3DLOCK_READONLY, D3D_OK},
      {D3DPOOL_MANAGED, 0, D3DLOCK_DISCARD, D3DERR_INVALIDCALL},
      {D3DPOOL_MANAGED, 0, D3DLOCK_NOOVERWRITE, D3DERR_INVALIDCALL},
      {D3DPOOL_DEFAULT, 0, 0, D3D_OK},
      {D3DPOOL_DEFAULT, D3DUSAGE_WRITEONLY, D3DLOCK_READONLY, D3DERR_INVALIDCALL},
      {D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DLOCK_DISCARD, D3D_OK},
      {D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DLOCK_NOOVERWRITE, D3D_OK},
      {D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC, D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE, D3DERR_INVALIDCALL},
      {D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC, D3DLOCK_DISCARD | D3DLOCK_READONLY, D3DERR_INVALIDCALL},
      {D3DPOOL_SYSTEMMEM, D3DUSAGE_DYNAMIC, D3DLOCK_NOOVERWRITE, D3D_OK},
  };
  for (const LockCase& c : cases) {
    SCOPED_TRACE(testing::Message() << pool_name(c.pool) << " usage " << c.usage << " flags " << std::hex << c.flags);
    Com<IDirect3DVertexBuffer9> vb;
    ASSERT_EQ(device_->CreateVertexBuffer(256, c.usage, 0, c.pool, vb.out(), nullptr), D3D_OK);
    // A non-null start value, so that the check after a refused lock proves the pointer was set to
    // null.
    void* data = reinterpret_cast<void*>(1);
    // An offset and size of zero lock the whole buffer.
    EXPECT_EQ(vb->Lock(0, 0, &data, c.flags), c.expected);
    if (c.expected != D3D_OK) {
      EXPECT_EQ(data, nullptr);
      continue;
    }
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(vb->Unlock(), D3D_OK);
  }
}

// Contrasts the two kinds of lock. A texture level is either locked or not, whichever interface
// asks, while a vertex buffer counts its locks and needs one Unlock for each.
TEST_F(RulesTest, NoDoubleLockOfASurfaceWhileBufferLocksNest) {
  make_device();
  // Two levels, 8x8 and 4x4, so one can be locked while the other is held and index 2 is the first
  // that does not exist.
  Com<IDirect3DTexture9> t = texture(8, 8, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
  Com<IDirect3DSurface9> s = level(t.get(), 0);
  D3DLOCKED_RECT a, b;
  ASSERT_EQ(t->LockRect(0, &a, nullptr, 0), D3D_OK);
  // The level's surface is the same memory, so it is locked too; another level is not.
  EXPECT_EQ(t->LockRect(0, &b, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(s->LockRect(&b, nullptr, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(t->LockRect(1, &b, nullptr, 0), D3D_OK);
  EXPECT_EQ(t->UnlockRect(1), D3D_OK);
  // The lock was taken through the texture and is released through the surface. The unlock through
  // the texture on the next line then has nothing left to release.
  EXPECT_EQ(s->UnlockRect(), D3D_OK);
  EXPECT_EQ(t->UnlockRect(0), D3DERR_INVALIDCALL);
  EXPECT_EQ(t->LockRect(2, &b, nullptr, 0), D3DERR_INVALIDCALL);

  // A rectangle outside the level, or an empty one, is refused.
  const RECT outside = {4, 4, 9, 8};
  // Left and right are both 2, so the width is zero although the height is not. The rectangle
  // before it fails because its right edge, 9, lies beyond the 8 pixels of the level.
  const RECT empty = {2, 2, 2, 4};
  EXPECT_EQ(t->LockRect(0, &b, &outside, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(t->LockRect(0, &b, &empty, 0), D3DERR_INVALIDCALL);
  const RECT inside = {2, 3, 6, 8};
  ASSERT_EQ(t->LockRect(0, &b, &inside, 0), D3D_OK);
  // A row is 8 x 4 = 32 bytes, so row 3 and column 2 lie 96 + 8 = 104 bytes past the start. Only
  // the addresses are compared. This relies on the level keeping its memory between the two locks.
  EXPECT_EQ(static_cast<BYTE*>(b.pBits) - static_cast<BYTE*>(a.pBits), 3 * 32 + 2 * 4);
  EXPECT_EQ(t->UnlockRect(0), D3D_OK);

  Com<IDirect3DVertexBuffer9> vb;
  ASSERT_EQ(device_->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, vb.out(), nullptr), D3D_OK);
  void* p = nullptr;
  void* q = nullptr;
  ASSERT_EQ(vb->Lock(0, 32, &p, 0), D3D_OK);
  // The second range, bytes 16 to 31, overlaps the first, and that is allowed while the first lock
  // is still held.
  ASSERT_EQ(vb->Lock(16, 16, &q, 0), D3D_OK);
  EXPECT_EQ(static_cast<BYTE*>(q) - static_cast<BYTE*>(p), 16);
  // 60 + 8 = 68 runs past the 64 bytes. The refused lock adds nothing to the count, so two unlocks
  // are enough and the third fails.
  EXPECT_EQ(vb->Lock(60, 8, &q, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(vb->Unlock(), D3D_OK);
  EXPECT_EQ(vb->Unlock(), D3D_OK);
  EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
}

TEST_F(RulesTest, NewMemoryIsZeroAndDiscardPoisonsInDebugBuilds) {
  make_device();
  // 5 x 3 A4R4G4B4: rows of 10 bytes padded to 12, padding included.
  Com<IDirect3DTexture9> t = texture(5, 3, 1, D3DUSAGE_DYNAMIC, D3DFMT_A4R4G4B4, D3DPOOL_DEFAULT);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
  // Five pixels of two bytes fill 10 bytes and the row is padded to 12. Three rows make the 36
  // bytes used below.
  ASSERT_EQ(locked.Pitch, 12);
  const BYTE* bytes = static_cast<const BYTE*>(locked.pBits);
  for (int i = 0; i < 36; ++i) ASSERT_EQ(bytes[i], 0) << i;
  // A known non-zero pattern lets the next lock tell kept contents from cleared or poisoned ones.
  std::memset(locked.pBits, 0x5A, 36);
  ASSERT_EQ(t->UnlockRect(0), D3D_OK);
  ASSERT_EQ(t->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD), D3D_OK);
  // The pointer is taken again from the new lock instead of reusing the one from before the
  // unlock.
  bytes = static_cast<const BYTE*>(locked.pBits);
#ifndef NDEBUG
  // In a debug build a discard overwrites every byte, padding included, so code that wrongly
  // relies on the old contents fails visibly. Without debugging the old bytes are left as they
  // were.
  for (int i = 0; i < 36; ++i) ASSERT_EQ(bytes[i], 0xCD) << i;
#else
  EXPECT_EQ(bytes[0], 0x5A);
#endif
  ASSERT_EQ(t->UnlockRect(0), D3D_OK);

  Com<IDirect3DVertexBuffer9> vb;
  ASSERT_EQ(device_->CreateVertexBuffer(40, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, vb.out(), nullptr),
            D3D_OK);
  void* data;
  ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_NOOVERWRITE), D3D_OK);
  // The no-overwrite flag leaves the contents alone, so this first lock sees the buffer as it was
  // created.
  for (int i = 0; i < 40; ++i) ASSERT_EQ(static_cast<BYTE*>(data)[i], 0) << i;
  std::memset(data, 0x11, 40);
  ASSERT_EQ(vb->Unlock(), D3D_OK);
  // No-overwrite keeps what was written.
  ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_NOOVERWRITE), D3D_OK);
  // Byte 39 is the last of the 40, which shows that the whole range was kept.
  EXPECT_EQ(static_cast<BYTE*>(data)[39], 0x11);
  ASSERT_EQ(vb->Unlock(), D3D_OK);
}

// ---- copies --------------------------------------------------------------------------------

struct TextureSpec {
  // Describes one side of a copy. The fields are handed to texture() in this same order.
  UINT width, height, levels;
  DWORD usage;
  D3DFORMAT format;
  D3DPOOL pool;
};

// Starts from one pair that works and changes one side at a time, so each refusal can be traced to
// a pool, a format, a size or a level count.
TEST_F(RulesTest, UpdateTextureGoesFromSystemMemoryToDefaultWithMatchingFormatAndLevels) {
  make_device();
  // The source that works. Most refusals keep it and vary the destination.
  const TextureSpec sys = {32, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM};
  const TextureSpec vid = {32, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT};
  struct Case {
    const char* what;
    // Sizes may differ only when the larger source has the missing levels. A 64x64 source with
    // seven levels holds 32x32 as its level 1, and the six levels from there match the 32x32
    // destination. The single-level 32x32 source has no 16x16 level, so that copy is refused.
    TextureSpec source, destination;
    HRESULT expected;
  } cases[] = {
      {"system memory to default", sys, vid, D3D_OK},
      {"managed source", {32, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED}, vid, D3DERR_INVALIDCALL},
      {"managed destination", sys, {32, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED}, D3DERR_INVALIDCALL},
      {"system memory destination", sys, sys, D3DERR_INVALIDCALL},
      {"default source", vid, vid, D3DERR_INVALIDCALL},
      {"other format", sys, {32, 32, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_DEFAULT}, D3DERR_INVALIDCALL},
      {"other size", sys, {16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT}, D3DERR_INVALIDCALL},
      {"fewer source levels", sys, {32, 32, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT}, D3DERR_INVALIDCALL},
      {"larger source skips its top level", {64, 64, 7, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM},
       {32, 32, 6, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT}, D3D_OK},
      {"render-target destination", sys, {32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT}, D3D_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Com<IDirect3DTexture9> s = texture(c.source.width, c.source.height, c.source.levels, c.source.usage,
                                       c.source.format, c.source.pool);
    Com<IDirect3DTexture9> d = texture(c.destination.width, c.destination.height, c.destination.levels,
                                       c.destination.usage, c.destination.format, c.destination.pool);
    // Both textures must exist first. Otherwise a refusal from UpdateTexture could come from a
    // null argument and not from the rule being tested.
    ASSERT_TRUE(s && d);
    EXPECT_EQ(device_->UpdateTexture(s.get(), d.get()), c.expected);
  }
  EXPECT_EQ(device_->UpdateTexture(nullptr, nullptr), D3DERR_INVALIDCALL);
}

// The source and destination are deliberately let drift apart. A pixel that still has its old
// colour in the destination shows that the region was not marked, even though the source holds
// something newer.
TEST_F(RulesTest, UpdateTextureCopiesOnlyTheDirtyRegion) {
  make_device();
  Com<IDirect3DTexture9> s = texture(8, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM);
  Com<IDirect3DTexture9> d = texture(8, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT);
  // Writes one colour through a lock of the given rectangle, or of the whole 8x4 level when it is
  // null. The flags decide whether the write marks the texture dirty.
  auto fill = [&](DWORD colour, DWORD flags, const RECT* rect) {
    D3DLOCKED_RECT l;
    ASSERT_EQ(s->LockRect(0, &l, rect, flags), D3D_OK);
    // The locked pointer already stands at the rectangle's corner, so the loops count from zero
    // over its size and step by the pitch of the full level.
    const LONG w = rect ? rect->right - rect->left : 8, h = rect ? rect->bottom - rect->top : 4;
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) reinterpret_cast<DWORD*>(static_cast<BYTE*>(l.pBits) + y * l.Pitch)[x] = colour;
    ASSERT_EQ(s->UnlockRect(0), D3D_OK);
  };
  // Reads one pixel of the destination through the test helper, because a static default-pool
  // texture cannot be locked.
  auto shown = [&](int x, int y) {
    td::Pixels p;
    Com<IDirect3DSurface9> surface = level(d.get());
    EXPECT_TRUE(td::read_pixels(surface.get(), &p));
    return p.at(x, y);
  };
  fill(0x111111, 0, nullptr);
  // This copy also clears the dirty region. If it did not, the unmarked write below would be
  // carried along by the next update.
  ASSERT_EQ(device_->UpdateTexture(s.get(), d.get()), D3D_OK);
  // The source was written without alpha, but an X8R8G8B8 pixel is read back as opaque, hence the
  // leading FF.
  EXPECT_EQ(shown(7, 3), 0xFF111111u);

  // A write that does not mark the texture dirty is not copied, nor is anything outside the
  // rectangle a locked write marks.
  fill(0x222222, D3DLOCK_NO_DIRTY_UPDATE, nullptr);
  ASSERT_EQ(device_->UpdateTexture(s.get(), d.get()), D3D_OK);
  // The source is 0x222222 everywhere by now, and the destination still shows the first colour.
  EXPECT_EQ(shown(0, 0), 0xFF111111u);
  // The 2x2 block at the lower right of the 8x4 level.
  const RECT corner = {6, 2, 8, 4};
  fill(0x333333, 0, &corner);
  ASSERT_EQ(device_->UpdateTexture(s.get(), d.get()), D3D_OK);
  // Pixel (0, 0) lies outside the corner, so the 0x222222 waiting in the source must not come
  // along with the marked block.
  EXPECT_EQ(shown(0, 0), 0xFF111111u);
  EXPECT_EQ(shown(6, 2), 0xFF333333u);

  // A null rectangle marks the whole level. The unmarked write from before now reaches the
  // destination without another lock.
  ASSERT_EQ(s->AddDirtyRect(nullptr), D3D_OK);
  ASSERT_EQ(device_->UpdateTexture(s.get(), d.get()), D3D_OK);
  EXPECT_EQ(shown(0, 0), 0xFF222222u);
  // The level is 8 wide, so a right edge of 9 is refused instead of being clipped.
  const RECT too_wide = {0, 0, 9, 1};
  EXPECT_EQ(s->AddDirtyRect(&too_wide), D3DERR_INVALIDCALL);
}

TEST_F(RulesTest, GetRenderTargetDataGoesFromARenderTargetToSystemMemory) {
  // The back buffer has the size and format of the system-memory texture because the copy neither
  // scales nor converts.
  make_device({64, 32, D3DFMT_X8R8G8B8});
  Com<IDirect3DTexture9> rt = texture(64, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT);
  Com<IDirect3DTexture9> sys = texture(64, 32, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM);
  // Differs from the working destination only in having an alpha channel, which is enough to count
  // as another format.
  Com<IDirect3DTexture9> sys_argb = texture(64, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
  Com<IDirect3DTexture9> sys_small = texture(32, 32, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM);
  Com<IDirect3DTexture9> managed = texture(64, 32, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED);
  // In the default pool like a render target but without that usage, so the refusal is about usage
  // and not about the pool.
  Com<IDirect3DTexture9> dynamic = texture(64, 32, 1, D3DUSAGE_DYNAMIC, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT);
  Com<IDirect3DSurface9> back = back_buffer();
  struct Case {
    const char* what;
    IDirect3DTexture9* source;  // null: the back buffer
    IDirect3DTexture9* destination;
    HRESULT expected;
  } cases[] = {
      {"render texture", rt.get(), sys.get(), D3D_OK},
      {"back buffer", nullptr, sys.get(), D3D_OK},
      {"managed destination", rt.get(), managed.get(), D3DERR_INVALIDCALL},
      {"not a render target", dynamic.get(), sys.get(), D3DERR_INVALIDCALL},
      {"other format", rt.get(), sys_argb.get(), D3DERR_INVALIDCALL},
      {"other size", rt.get(), sys_small.get(), D3DERR_INVALIDCALL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Com<IDirect3DSurface9> s;
    if (c.source) s = level(c.source); else s = back_buffer();
    Com<IDirect3DSurface9> d = level(c.destination);
    // Only the result is checked here. The contents are checked once, after the table.
    EXPECT_EQ(device_->GetRenderTargetData(s.get(), d.get()), c.expected);
  }

  // The copy is real: a cleared target reads back through a lock.
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0A0B0C, 1.0f, 0), D3D_OK);
  Com<IDirect3DSurface9> d = level(sys.get());
  ASSERT_EQ(device_->GetRenderTargetData(back.get(), d.get()), D3D_OK);
  D3DLOCKED_RECT l;
  ASSERT_EQ(d->LockRect(&l, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Element 63 is the last pixel of the first row, 64 pixels wide, so it can be reached without
  // using the pitch.
  EXPECT_EQ(static_cast<DWORD*>(l.pBits)[63], 0xFF0A0B0Cu);
  // A locked destination cannot receive the copy.
  EXPECT_EQ(device_->GetRenderTargetData(back.get(), d.get()), D3DERR_INVALIDCALL);
  EXPECT_EQ(d->UnlockRect(), D3D_OK);
}

TEST_F(RulesTest, StretchRectGoesBetweenDefaultPoolRenderTargets) {
  // The R5G6B5 back buffer makes each copy between it and a render texture a conversion as well as
  // a scaling.
  make_device({64, 32, D3DFMT_R5G6B5});
  Com<IDirect3DTexture9> rt = texture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT);
  Com<IDirect3DTexture9> rt2 = texture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
  Com<IDirect3DTexture9> plain = texture(16, 16, 1, D3DUSAGE_DYNAMIC, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT);
  Com<IDirect3DTexture9> sys = texture(16, 16, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM);
  Com<IDirect3DSurface9> s_rt = level(rt.get()), s_rt2 = level(rt2.get()), s_plain = level(plain.get()),
                         s_sys = level(sys.get());
  Com<IDirect3DSurface9> back = back_buffer();
  // The second rectangle ends at 17 on a surface 16 wide, and the third has equal left and right
  // edges and so no width.
  const RECT inside = {0, 0, 8, 8}, outside = {8, 8, 17, 16}, empty = {4, 4, 4, 8};
  struct Case {
    // Unlike the other two copies, this one may change size and format, as the first three cases
    // show. In exchange both surfaces must be render targets in the default pool, and the filter
    // may be none, point or linear but not anisotropic.
    const char* what;
    IDirect3DSurface9* source;
    const RECT* source_rect;
    IDirect3DSurface9* destination;
    const RECT* dest_rect;
    D3DTEXTUREFILTERTYPE filter;
    HRESULT expected;
  } cases[] = {
      {"render texture to back buffer, converting", s_rt.get(), nullptr, back.get(), nullptr, D3DTEXF_LINEAR, D3D_OK},
      {"between render textures", s_rt.get(), &inside, s_rt2.get(), nullptr, D3DTEXF_POINT, D3D_OK},
      {"back buffer to render texture", back.get(), nullptr, s_rt.get(), &inside, D3DTEXF_NONE, D3D_OK},
      {"plain texture source", s_plain.get(), nullptr, s_rt.get(), nullptr, D3DTEXF_POINT, D3DERR_INVALIDCALL},
      {"system memory destination", s_rt.get(), nullptr, s_sys.get(), nullptr, D3DTEXF_POINT, D3DERR_INVALIDCALL},
      {"plain destination", s_rt.get(), nullptr, s_plain.get(), nullptr, D3DTEXF_POINT, D3DERR_INVALIDCALL},
      {"onto itself", s_rt.get(), &inside, s_rt.get(), &outside, D3DTEXF_POINT, D3DERR_INVALIDCALL},
      {"source rectangle outside", s_rt.get(), &outside, back.get(), nullptr, D3DTEXF_POINT, D3DERR_INVALIDCALL},
      {"empty destination rectangle", s_rt.get(), nullptr, back.get(), &empty, D3DTEXF_POINT, D3DERR_INVALIDCALL},
      {"anisotropic filter", s_rt.get(), nullptr, back.get(), nullptr, D3DTEXF_ANISOTROPIC, D3DERR_INVALIDCALL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(device_->StretchRect(c.source, c.source_rect, c.destination, c.dest_rect, c.filter), c.expected);
  }
}

// ---- scenes and draws ------------------------------------------------------------------------

struct TlVertex {
  // The order is fixed by the vertex format below: four floats of position take bytes 0 to 15, the
  // diffuse colour sits at byte 16 and the texture coordinates at 20, 28 bytes in all. The journal
  // checks read the colour by that offset.
  float x, y, z, rhw;
  DWORD diffuse;
  float u, v;
};
// Must describe the fields of TlVertex exactly. XYZRHW marks positions that are already in screen
// space, so no transform has to be set for these tests.
constexpr DWORD kTlFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Makes the same draw before, inside and after a scene. Refused calls still count as calls but
// leave no journal record, and the checks at the end rest on that difference.
TEST_F(RulesTest, DrawsOnlyInsideOneScene) {
  make_device();
  // A strip of two triangles uses 2 + 2 = 4 vertices.
  const TlVertex quad[4] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                            {10, 0, 0, 1, 0xFFFFFFFF, 1, 0},
                            {0, 10, 0, 1, 0xFFFFFFFF, 0, 1},
                            {10, 10, 0, 1, 0xFFFFFFFF, 1, 1}};
  ASSERT_EQ(device_->SetFVF(kTlFvf), D3D_OK);
  // The vertex format is already set, so the missing scene is the only reason left for a refusal.
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TlVertex)), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->EndScene(), D3DERR_INVALIDCALL);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  EXPECT_EQ(device_->BeginScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TlVertex)), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, nullptr, sizeof(TlVertex)), D3DERR_INVALIDCALL);
  // The primitive types run from 1 to 6, so 9 is a value outside the enum.
  EXPECT_EQ(device_->DrawPrimitiveUP(static_cast<D3DPRIMITIVETYPE>(9), 2, quad, sizeof(TlVertex)), D3DERR_INVALIDCALL);
  // No stream bound for DrawPrimitive.
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
  // A frame cannot be presented while its scene is open. The same call succeeds after EndScene.
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
  ASSERT_EQ(device_->EndScene(), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TlVertex)), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

  // Only the draw inside the scene reached the journal, with its vertices.
  const std::vector<td::DrawRecord> journal = td::journal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].method, "DrawPrimitiveUP");
  EXPECT_EQ(journal[0].type, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(journal[0].fvf, kTlFvf);
  ASSERT_EQ(journal[0].vertex_count(), 4u);
  // The arguments are a vertex and an offset within it: vertex 3 starts with its x of 10.
  EXPECT_EQ(journal[0].vertex_float(3, 0), 10.0f);
  // Byte 16 of vertex 2 is its diffuse colour.
  EXPECT_EQ(journal[0].vertex_dword(2, 16), 0xFFFFFFFFu);
  // Two draws outside the scene and three inside make five, refused ones included. BeginScene
  // counts two for the same reason.
  EXPECT_EQ(td::calls("DrawPrimitiveUP"), 5u);
  EXPECT_EQ(td::calls("BeginScene"), 2u);
}

TEST_F(RulesTest, DrawPrimitiveReadsItsStreamAndDrawPrimitiveUpUnbindsIt) {
  make_device();
  Com<IDirect3DVertexBuffer9> vb;
  ASSERT_EQ(device_->CreateVertexBuffer(6 * sizeof(TlVertex), D3DUSAGE_WRITEONLY, kTlFvf, D3DPOOL_MANAGED, vb.out(),
                                        nullptr),
            D3D_OK);
  void* data;
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
  TlVertex* v = static_cast<TlVertex*>(data);
  // Each vertex carries its index twice, as x and in the low byte of the colour, so the journal
  // can show exactly which vertices a draw read.
  for (int i = 0; i < 6; ++i) v[i] = TlVertex{static_cast<float>(i), 0, 0, 1, 0xFF000000u | i, 0, 0};
  ASSERT_EQ(vb->Unlock(), D3D_OK);
  ASSERT_EQ(device_->SetFVF(kTlFvf), D3D_OK);
  ASSERT_EQ(device_->SetStreamSource(0, vb.get(), 0, sizeof(TlVertex)), D3D_OK);
  // The binding holds a reference of its own.
  vb->AddRef();
  // Release returns the remaining count, so an AddRef and Release pair reads it without changing
  // it. Two means the test's reference and the one held by the stream.
  EXPECT_EQ(vb->Release(), 2u);

  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  // Starting at 3, one triangle reads vertices 3, 4 and 5, the last that fit. Starting at 4 it
  // would need vertex 6.
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 3, 1), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 4, 1), D3DERR_INVALIDCALL);  // past the end
  const TlVertex one[3] = {};
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, one, sizeof(TlVertex)), D3D_OK);
  // The user-pointer draw has cleared stream 0. The reference count drops back to 1, and a
  // following DrawPrimitive has no data to read until the stream is set again.
  EXPECT_EQ(td::snapshot(device_.get()).streams[0].buffer, nullptr);
  vb->AddRef();
  EXPECT_EQ(vb->Release(), 1u);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
  ASSERT_EQ(device_->EndScene(), D3D_OK);

  const std::vector<td::DrawRecord> journal = td::journal();
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].method, "DrawPrimitive");
  ASSERT_EQ(journal[0].vertex_count(), 3u);
  EXPECT_EQ(journal[0].vertex_float(0, 0), 3.0f);
  // The third vertex of the draw is number 5 in the buffer, so the start offset was applied before
  // the vertices were recorded.
  EXPECT_EQ(journal[0].vertex_dword(2, 16), 0xFF000005u);
}

// The minimum index and the vertex count passed to the call give a range, and an index on either
// side of it makes the whole draw fail.
TEST_F(RulesTest, IndexedUserPointerDrawsKeepIndicesInsideTheirRange) {
  make_device();
  TlVertex v[6] = {};
  for (int i = 0; i < 6; ++i) v[i].x = static_cast<float>(i);
  const uint16_t in16[3] = {2, 3, 4};
  const uint32_t in32[3] = {4, 5, 3};
  // Index 1 lies just below the range and 6 is its exclusive end, so both boundaries are tested.
  const uint16_t below[3] = {1, 3, 4}, past[3] = {2, 3, 6};
  ASSERT_EQ(device_->SetFVF(kTlFvf), D3D_OK);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  // Vertices [2, 6) may be used.
  EXPECT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 2, 4, 1, in16, D3DFMT_INDEX16, v, sizeof(TlVertex)),
            D3D_OK);
  EXPECT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 2, 4, 1, in32, D3DFMT_INDEX32, v, sizeof(TlVertex)),
            D3D_OK);
  EXPECT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 2, 4, 1, below, D3DFMT_INDEX16, v, sizeof(TlVertex)),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 2, 4, 1, past, D3DFMT_INDEX16, v, sizeof(TlVertex)),
            D3DERR_INVALIDCALL);
  // D16 is a depth format. Its 16 bits do not make it an index format, so it is refused.
  EXPECT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 2, 4, 1, in16, D3DFMT_D16, v, sizeof(TlVertex)),
            D3DERR_INVALIDCALL);
  ASSERT_EQ(device_->EndScene(), D3D_OK);

  const std::vector<td::DrawRecord> journal = td::journal();
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].method, "DrawIndexedPrimitiveUP");
  // The journal holds indices as 32-bit values whichever width the draw used, so both draws can be
  // compared in the same way.
  EXPECT_EQ(journal[0].indices, (std::vector<uint32_t>{2, 3, 4}));
  EXPECT_EQ(journal[1].indices, (std::vector<uint32_t>{4, 5, 3}));
  // Every vertex up to the range's end, from vertex 0.
  ASSERT_EQ(journal[1].vertex_count(), 6u);
  // The range ends at 2 + 4 = 6, so vertices 0 to 5 are recorded and index 5 can be looked up
  // directly, without subtracting the minimum.
  EXPECT_EQ(journal[1].vertex_float(5, 0), 5.0f);
}

TEST_F(RulesTest, TheJournalKeepsTheNewestDrawsWithinItsLimit) {
  make_device();
  ASSERT_EQ(device_->SetFVF(kTlFvf), D3D_OK);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  // The draw's number goes into the first vertex's x, which identifies the record later.
  auto draw = [&](int n) {
    TlVertex v[3] = {};
    v[0].x = static_cast<float>(n);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(TlVertex)), D3D_OK);
  };
  for (int n = 0; n < 6; ++n) draw(n);
  ASSERT_EQ(td::journal().size(), 6u);
  // Room for two records but not three: lowering the limit drops the oldest at once.
  td::set_journal_limit(3 * sizeof(td::DrawRecord));
  std::vector<td::DrawRecord> kept = td::journal();
  // The vertex data counts towards the limit on top of the record itself, so space for three bare
  // records holds only two full ones.
  ASSERT_EQ(kept.size(), 2u);
  // Draws 4 and 5 remain, with the older one first.
  EXPECT_EQ(kept[0].vertex_float(0, 0), 4.0f);
  EXPECT_EQ(kept[1].vertex_float(0, 0), 5.0f);
  // And so does every draw past it.
  for (int n = 6; n < 9; ++n) draw(n);
  kept = td::journal();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].vertex_float(0, 0), 7.0f);
  EXPECT_EQ(kept[1].vertex_float(0, 0), 8.0f);
  // The total counts all nine draws, including the seven that have been dropped from the journal.
  EXPECT_EQ(td::draws_recorded(), 9u);
  ASSERT_EQ(device_->EndScene(), D3D_OK);
}

// ---- Reset ----------------------------------------------------------------------------------

TEST_F(RulesTest, ResetIsRefusedUntilTheLastDefaultPoolObjectIsReleased) {
  make_device({64, 64, D3DFMT_X8R8G8B8});
  // The same size and format as the current device, so a refused Reset can only be due to objects
  // that are still alive.
  D3DPRESENT_PARAMETERS p = parameters({64, 64, D3DFMT_X8R8G8B8});
  Com<IDirect3DTexture9> target = texture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
  Com<IDirect3DVertexBuffer9> vb;
  ASSERT_EQ(device_->CreateVertexBuffer(1024, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, vb.out(),
                                        nullptr),
            D3D_OK);
  // These two stay alive through every Reset below. If they blocked it, the last one could not
  // succeed.
  Com<IDirect3DTexture9> managed = texture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
  Com<IDirect3DTexture9> sys = texture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);

  EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL);
  // A refused Reset leaves the device waiting for another.
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

  // Bindings keep objects alive: the texture stays until the stage lets it go.
  ASSERT_EQ(device_->SetTexture(0, target.get()), D3D_OK);
  // This drops the test's reference only. Stage 0 still holds the texture, which makes the next
  // Reset fail even though the vertex buffer is gone.
  target.reset();
  vb.reset();
  EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL);
  {
    // So does a reference to the back buffer beyond the device's own.
    Com<IDirect3DSurface9> back = back_buffer();
    // Unbinding here leaves the extra back buffer reference as the only obstacle. The end of the
    // block then releases it, and the same call succeeds.
    ASSERT_EQ(device_->SetTexture(0, nullptr), D3D_OK);
    EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL);
  }
  EXPECT_EQ(device_->Reset(&p), D3D_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  // Managed and system-memory objects outlive the Reset.
  D3DSURFACE_DESC desc;
  // A call that works on the managed texture shows that the object is still usable after the
  // Reset.
  EXPECT_EQ(managed->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  // Three refused and one successful.
  EXPECT_EQ(td::calls("Reset"), 4u);
}

}  // namespace
}  // namespace d3d_test
