#pragma once
// A 2D transform builder that keeps a cheap simple form (translate, rotate or scale, translate)
// for as long as it can and falls back to the plain matrix otherwise.
#include "framework/shell/matrix.h"

namespace Loom {

class Transform {
public:
  Transform();

  void Translate(float x, float y);
  void Rotate(float radians);
  void RotateDeg(float degrees);
  void Scale(float sx, float sy);
  const Matrix3& GetMatrix();

  // Matrix mode: only GetMatrix describes the transform.
  bool IsComplex() const { return mComplex; }
  bool IsRotated() const { return mRotated; }
  bool IsScaled() const { return mScaled; }
  // The translations before and after the rotation or scale.
  float GetTransX1() const { return mTransX1; }
  float GetTransY1() const { return mTransY1; }
  float GetTransX2() const { return mTransX2; }
  float GetTransY2() const { return mTransY2; }
  float GetScaleX() const { return mScaleX; }
  float GetScaleY() const { return mScaleY; }
  float GetRotation() const { return mRotation; }

private:
  void Rebuild_();
  void MakeComplex_();

  Matrix3 mMatrix;
  bool mStale = true;
  bool mComplex = false;
  bool mRotated = false;
  bool mScaled = false;
  float mTransX1 = 0, mTransY1 = 0;
  float mTransX2 = 0, mTransY2 = 0;
  float mScaleX = 1, mScaleY = 1;
  float mRotation = 0;
};

}  // namespace Loom
