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

  bool IsComplex() const { return mComplex; }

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
