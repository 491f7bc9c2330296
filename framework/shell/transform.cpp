#include "framework/shell/transform.h"

namespace Loom {

Transform::Transform() = default;

void Transform::Rebuild_() {
  if (!mStale) return;
  mStale = false;
  mMatrix.LoadIdentity();
  mMatrix.m[0][2] = mTransX1;
  mMatrix.m[1][2] = mTransY1;
  if (mScaled) {
    // The first translation is always zero while scaled.
    mMatrix.m[0][0] = mScaleX;
    mMatrix.m[1][1] = mScaleY;
  } else if (mRotated) {
    mMatrix.Rotate(mRotation);
  }
  if (mTransX2 != 0 || mTransY2 != 0) mMatrix.Translate(mTransX2, mTransY2);
}

void Transform::MakeComplex_() {
  mComplex = true;
  Rebuild_();
}

void Transform::Translate(float x, float y) {
  if (mComplex) {
    mMatrix.Translate(x, y);
    return;
  }
  mStale = true;
  if (mRotated || mScaled) {
    mTransX2 += x;
    mTransY2 += y;
  } else {
    mTransX1 += x;
    mTransY1 += y;
  }
}

void Transform::Rotate(float radians) {
  // A translation after an earlier rotation would have to turn with the new one; the simple
  // fields cannot say that, so that case goes to the matrix.
  const bool trailing = mTransX2 != 0 || mTransY2 != 0;
  if (!mComplex && !mScaled && !trailing) {
    mRotation += radians;
    mRotated = true;
    mStale = true;
    return;
  }
  if (!mComplex) MakeComplex_();
  mMatrix.Rotate(radians);
}

void Transform::RotateDeg(float degrees) {
  Rotate(static_cast<float>(static_cast<double>(degrees) * static_cast<double>(3.1415927f) / 180.0));
}

void Transform::Scale(float sx, float sy) {
  if (!mComplex) {
    // As with Rotate: a translation already after the scale must be scaled too.
    const bool trailing = mTransX2 != 0 || mTransY2 != 0;
    const bool flipOk = sx >= 0 || sx * mScaleX == -1.0f;
    if (!mRotated && mTransX1 == 0 && mTransY1 == 0 && !trailing && flipOk && sy >= 0) {
      mScaleX *= sx;
      mScaleY *= sy;
      mScaled = true;
      mStale = true;
      return;
    }
    MakeComplex_();
  }
  mMatrix.Scale(sx, sy);
}

const Matrix3& Transform::GetMatrix() {
  Rebuild_();
  return mMatrix;
}

}  // namespace Loom
