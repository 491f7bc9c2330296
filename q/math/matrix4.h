#pragma once
// A 4x4 float matrix stored row by row, used with row vectors: a point is p * M and the
// translation lies in the fourth row.
namespace quern::math {

struct Matrix4 {
  // The identity.
  Matrix4();

  float& operator()(int row, int column) { return e[row][column]; }
  float operator()(int row, int column) const { return e[row][column]; }

  // this = this * other; every product is formed from the old values, so m *= m squares m.
  Matrix4& operator*=(const Matrix4& other);

  float e[4][4];
};

// Writes the inverse of `in` into `out` and returns `out`. No singularity test: a singular
// matrix gives very large or non-finite values.
Matrix4& inverse(Matrix4& out, const Matrix4& in);

}  // namespace quern::math
