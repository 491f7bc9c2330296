// View, projection and viewport matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animation/camera_matrices.h"

namespace {

using quern::math::Matrix4;
using quern::math::Vector3;
namespace a3d = quern::loom::a3d;

Vector3<float> apply(const Matrix4& m, float x, float y, float z) {
  Vector3<float> p(x, y, z);
  m.transform_point(p);
  return p;
}

// Every element not listed is 0.
void expect_only(const Matrix4& m, std::initializer_list<std::pair<int, float>> elements) {
  Matrix4 expected;
  for (auto& row : expected.e)
    for (float& v : row) v = 0;
  for (const auto& e : elements) expected.e[e.first / 10][e.first % 10] = e.second;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(m(i, j), expected(i, j)) << "m" << i << j;
}

TEST(CameraMatricesTest, ProjectionsAndViewportPutTheirElementsInPlace) {
  // m00 = m11 = 1/tan(pi/4), m22 = far/(far-near), m23 = 1, m32 = -near*m22, m33 = 0.
  expect_only(a3d::perspective(1, 101, 1.5707964f, 1), {{0, 1}, {11, 1}, {22, 1.01f}, {23, 1}, {32, -1.01f}});
  // The field of view is horizontal: a wider aspect scales y up.
  expect_only(a3d::perspective(1, 101, 1.5707964f, 2), {{0, 1}, {11, 2}, {22, 1.01f}, {23, 1}, {32, -1.01f}});
  expect_only(a3d::orthographic(2, 6, 800, 600), {{0, 0.0025f}, {11, 2.0f / 600}, {22, 0.25f}, {32, -0.5f}, {33, 1}});
  expect_only(a3d::viewport_matrix(10, 20, 200, 100, 0.25f, 0.75f),
              {{0, 100}, {11, 50}, {22, 0.5f}, {30, 110}, {31, 70}, {32, 0.25f}, {33, 1}});
}

TEST(CameraMatricesTest, CornersMapAsTheDeviceExpects) {
  const Matrix4 ortho = a3d::orthographic(0, 1000000, 800, 600);
  EXPECT_EQ(apply(ortho, 400, 0, 0).x, 1);
  EXPECT_EQ(apply(ortho, 0, -300, 0).y, -1);
  EXPECT_EQ(apply(ortho, 0, 0, 1000000).z, 1);

  // No y flip: (-1, -1) is the top-left pixel.
  const Matrix4 viewport = a3d::viewport_matrix(0, 0, 800, 600, 0, 1);
  const Vector3<float> low = apply(viewport, -1, -1, 0);
  const Vector3<float> high = apply(viewport, 1, 1, 1);
  EXPECT_EQ(low.x, 0);
  EXPECT_EQ(low.y, 0);
  EXPECT_EQ(low.z, 0);
  EXPECT_EQ(high.x, 800);
  EXPECT_EQ(high.y, 600);
  EXPECT_EQ(high.z, 1);

  // Depth runs from 0 at the near plane to 1 at the far plane, after the division by w.
  const Matrix4 persp = a3d::perspective(1, 101, 1.5707964f, 1);
  EXPECT_NEAR(apply(persp, 0, 0, 1).z / 1, 0, 1e-6);
  EXPECT_NEAR(apply(persp, 0, 0, 101).z / 101, 1, 1e-6);
}

// The upper 3x3 holds unit axes at right angles, and the eye goes to the origin.
void expect_view(const Matrix4& m, const Vector3<float>& eye) {
  for (int c = 0; c < 3; ++c) {
    for (int d = 0; d < 3; ++d) {
      float sum = 0;
      for (int r = 0; r < 3; ++r) sum += m(r, c) * m(r, d);
      EXPECT_NEAR(sum, c == d ? 1 : 0, 1e-6) << "columns " << c << " and " << d;
    }
  }
  const Vector3<float> origin = apply(m, eye.x, eye.y, eye.z);
  EXPECT_NEAR(origin.x, 0, 1e-5);
  EXPECT_NEAR(origin.y, 0, 1e-5);
  EXPECT_NEAR(origin.z, 0, 1e-5);
}

TEST(CameraMatricesTest, ViewsAreLeftHandedAndSurviveAnUpAlongTheDirection) {
  // Looking along +z with y up leaves the axes as they are: a left-handed view.
  const Vector3<float> eye(1, 2, -10);
  const Matrix4 plain = a3d::look_at(eye, Vector3<float>(1, 2, 0), Vector3<float>(0, 1, 0));
  expect_only(plain, {{0, 1}, {11, 1}, {22, 1}, {30, -1}, {31, -2}, {32, 10}, {33, 1}});
  // A point ahead and to the right stays ahead and to the right.
  const Vector3<float> ahead = apply(plain, 2, 2, -5);
  EXPECT_GT(ahead.x, 0);
  EXPECT_GT(ahead.z, 0);

  const struct {
    const char* what;
    Vector3<float> target;
    Vector3<float> up;
  } parallel[] = {
      {"up along the direction", {5, 2, -10}, {1, 0, 0}},
      {"up against the direction", {1, 2, 0}, {0, 0, -1}},
      {"up along z with no x or y", {1, 2, 5}, {0, 0, 1}},
  };
  for (const auto& c : parallel) {
    SCOPED_TRACE(c.what);
    const Matrix4 m = a3d::look_at(eye, c.target, c.up);
    expect_view(m, eye);
    // The third column is the viewing direction.
    const float length = std::sqrt((c.target.x - eye.x) * (c.target.x - eye.x) +
                                   (c.target.z - eye.z) * (c.target.z - eye.z));
    EXPECT_NEAR(m(0, 2), (c.target.x - eye.x) / length, 1e-6);
    EXPECT_NEAR(m(2, 2), (c.target.z - eye.z) / length, 1e-6);
  }
  // look_to takes the direction itself.
  const Matrix4 to = a3d::look_to(eye, Vector3<float>(0, 0, 3), Vector3<float>(0, 1, 0));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(to(i, j), plain(i, j));
}

// An up along the viewing direction, of any length and either way, or no up at all, still gives
// unit rows at right angles and never a NaN.
TEST(CameraMatricesTest, AnUpAlongTheDirectionOfAnyLengthOrNoneGivesAnOrthonormalView) {
  const Vector3<float> eye(1, 1, 1);
  const Vector3<float> directions[] = {{2, 0, 0}, {0, 3, 0}, {0, 0, 0.5f}, {-1, 0, 0}, {0, 0, -4}, {1, 1, 0}};
  for (const Vector3<float>& d : directions) {
    const float d_length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    std::vector<Vector3<float>> ups{{0, 0, 0}};
    for (const float length : {0.5f, 1.0f, 2.0f, -0.5f, -1.0f, -2.0f})
      ups.emplace_back(d.x / d_length * length, d.y / d_length * length, d.z / d_length * length);
    for (const Vector3<float>& up : ups) {
      SCOPED_TRACE(testing::Message() << "direction " << d.x << "," << d.y << "," << d.z << " up " << up.x << ","
                                      << up.y << "," << up.z);
      const Vector3<float> target(eye.x + d.x, eye.y + d.y, eye.z + d.z);
      for (const Matrix4& m : {a3d::look_at(eye, target, up), a3d::look_to(eye, d, up)}) {
        for (int i = 0; i < 4; ++i)
          for (int j = 0; j < 4; ++j) ASSERT_FALSE(std::isnan(m(i, j))) << "m" << i << j;
        for (int r = 0; r < 3; ++r) {
          for (int q = 0; q < 3; ++q) {
            const float sum = m(r, 0) * m(q, 0) + m(r, 1) * m(q, 1) + m(r, 2) * m(q, 2);
            EXPECT_NEAR(sum, r == q ? 1 : 0, 1e-6) << "rows " << r << " and " << q;
          }
        }
        expect_view(m, eye);
        EXPECT_NEAR(m(0, 2), d.x / d_length, 1e-6);
        EXPECT_NEAR(m(1, 2), d.y / d_length, 1e-6);
        EXPECT_NEAR(m(2, 2), d.z / d_length, 1e-6);
      }
    }
  }
  // The case seen in the field: eye (1, 1, 1), target (3, 1, 1), up (2, 0, 0).
  const Matrix4 m = a3d::look_at(eye, Vector3<float>(3, 1, 1), Vector3<float>(2, 0, 0));
  expect_view(m, eye);
}

}  // namespace
