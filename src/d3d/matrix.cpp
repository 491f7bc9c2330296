// Matrix product and inverse, vector normalisation and perpendicular, in plain single precision.
#include <cmath>
#include <utility>

#include "q/math/matrix4.h"
#include "q/math/vector3.h"

namespace quern::math {
namespace {

// The pivot that stands in for an exact zero (the float 0x1E3CE508).
const float kTiny = 1.0e-20f;

// Crout's LU decomposition with implicit partial pivoting, in place.
void decompose(float a[4][4], int pivot[4]) {
  // The inverse of each row's largest magnitude. Pivots are compared relative to their own row, so
  // a row multiplied by a large constant gains no advantage.
  float scale[4];
  for (int i = 0; i < 4; ++i) {
    float big = 0.0f;
    for (int j = 0; j < 4; ++j) big = std::max(big, std::fabs(a[i][j]));
    scale[i] = 1.0f / big;  // a zero row gives an infinite scale; nothing is raised
  }
  for (int j = 0; j < 4; ++j) {
    // Above the diagonal the entries become U. The loop after this one makes the diagonal and,
    // once divided by the pivot, L, whose own diagonal of ones is not stored.
    for (int i = 0; i < j; ++i) {
      float sum = a[i][j];
      for (int k = 0; k < i; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
    }
    float big = 0.0f;
    // When every candidate is NaN (an infinite scale times 0) the diagonal row stays the pivot.
    int best = j;
    for (int i = j; i < 4; ++i) {
      float sum = a[i][j];
      for (int k = 0; k < j; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
      const float weight = scale[i] * std::fabs(sum);
      if (weight >= big) {
        big = weight;
        best = i;
      }
    }
    if (best != j) {
      // Whole rows move, with the part of L already found, so solve has to replay the exchanges in
      // the order of pivot.
      for (int k = 0; k < 4; ++k) std::swap(a[best][k], a[j][k]);
      // Row j is finished and its scale is not read again, so a one-way copy is enough.
      scale[best] = scale[j];
    }
    pivot[j] = best;
    // A singular matrix therefore raises no error: its inverse comes out with enormous values
    // instead.
    if (a[j][j] == 0.0f) a[j][j] = kTiny;
    if (j < 3)
      for (int i = j + 1; i < 4; ++i) a[i][j] /= a[j][j];
  }
}

// Takes the right-hand side in b and leaves the solution there, using the factors and exchanges
// from decompose.
void solve(const float a[4][4], const int pivot[4], float b[4]) {
  int first = -1;
  for (int i = 0; i < 4; ++i) {
    float sum = b[pivot[i]];
    b[pivot[i]] = b[i];
    // Leading zeros add nothing to the sums, so the work starts at the first non-zero entry.
    if (first >= 0) {
      for (int j = first; j < i; ++j) sum -= a[i][j] * b[j];
    } else if (sum != 0.0f) {
      first = i;
    }
    b[i] = sum;
  }
  for (int i = 3; i >= 0; --i) {
    float sum = b[i];
    for (int j = i + 1; j < 4; ++j) sum -= a[i][j] * b[j];
    b[i] = sum / a[i][i];
  }
}

}  // namespace

Matrix4::Matrix4() {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) e[i][j] = i == j ? 1.0f : 0.0f;
}

// The buffer r lets other be this same matrix.
Matrix4& Matrix4::operator*=(const Matrix4& other) {
  float r[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += e[i][k] * other.e[k][j];
      r[i][j] = sum;
    }
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) e[i][j] = r[i][j];
  return *this;
}

// Solves for one column of the identity at a time. The input is copied first, so out and in may be
// the same matrix.
Matrix4& inverse(Matrix4& out, const Matrix4& in) {
  float a[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) a[i][j] = in.e[i][j];
  int pivot[4];
  decompose(a, pivot);
  for (int c = 0; c < 4; ++c) {
    float column[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    column[c] = 1.0f;
    solve(a, pivot, column);
    for (int i = 0; i < 4; ++i) out.e[i][c] = column[i];
  }
  return out;
}

// A zero vector divides 0 by 0 and becomes NaN.
Vector3<float>& normalize(Vector3<float>& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  v.x /= length;
  v.y /= length;
  v.z /= length;
  return v;
}

float dot(const Vector3<float>& a, const Vector3<float>& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vector3<float> cross(const Vector3<float>& a, const Vector3<float>& b) {
  return Vector3<float>(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Gives a unit vector, or zero for a zero input: (3, 4, 0) gives (4, -3, 0) / 5 = (0.8, -0.6, 0),
// and (0, 0, 5) gives (0, 1, 0).
Vector3<float>& perpendicular(Vector3<float>& out, const Vector3<float>& in) {
  if (in.x != 0.0f || in.y != 0.0f) {
    // in x (0, 0, 1), term by term
    const float x = in.y * 1.0f - in.z * 0.0f;
    const float y = in.z * 0.0f - in.x * 1.0f;
    const float z = in.x * 0.0f - in.y * 0.0f;
    const float length = std::sqrt(x * x + y * y + z * z);
    out = Vector3<float>(x / length, y / length, z / length);
  } else if (in.z == 0.0f) {
    out = Vector3<float>(0.0f, 0.0f, 0.0f);
  } else {
    // in x (1, 0, 0)
    out = Vector3<float>(in.y * 0.0f - in.z * 0.0f, in.z * 1.0f - in.x * 0.0f, in.x * 0.0f - in.y * 1.0f);
    normalize(out);
  }
  return out;
}

}  // namespace quern::math
