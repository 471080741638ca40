#pragma once
// 4×4 matrices in the row-vector convention: a point p transforms as p × M, so in a product A × B,
// A applies first. These are the handful of matrix helpers the drawing code needs.

namespace bramble::sys {

struct Matrix {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    bool operator==(const Matrix&) const = default;
};

Matrix matrixIdentity();
// Left-handed orthographic projection of a view `width` × `height` centred on the origin; z from
// `zNear` to `zFar` maps to 0..1.
Matrix matrixOrthoLH(float width, float height, float zNear, float zFar);
Matrix matrixTranslation(float x, float y, float z);
Matrix matrixScaling(float x, float y, float z);
// Rotation about z by `angle` radians: (1, 0) turns toward (cos a, sin a).
Matrix matrixRotationZ(float angle);
// a × b: `a` applies first.
Matrix matrixMultiply(const Matrix& a, const Matrix& b);
// Transforms the point (x, y, z, 1); returns x, y, z, w without dividing by w.
struct Vec4 {
    float x, y, z, w;
};
Vec4 transformPoint(const Matrix& m, float x, float y, float z);

} // namespace bramble::sys
