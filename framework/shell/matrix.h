#pragma once
// 3x3 single-precision matrix for 2D affine transforms. Points are column vectors, so every
// changing operation left-multiplies: the new step applies after what is already there.
namespace Loom {

struct Point2f {
  float x;
  float y;
};

struct Vector3f {
  float x;
  float y;
  float z;
};

class Matrix3 {
public:
  Matrix3();  // identity

  void LoadIdentity();
  Matrix3 Multiply(const Matrix3& other) const;
  Point2f TransformPoint(float x, float y) const;
  Vector3f TransformVector(float x, float y, float z) const;
  void Translate(float x, float y);
  void Rotate(float radians);
  void Scale(float sx, float sy);

  bool operator==(const Matrix3& other) const;

  // m[row][column]
  float m[3][3];
};

}  // namespace Loom
