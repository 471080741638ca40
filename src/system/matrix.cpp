/*
 * Builds and combines the row-major 4×4 matrices; translation sits in the last row, as the
 * row-vector convention requires.
 */
#include "system/matrix.h"

#include <cmath>

namespace bramble::sys {

Matrix matrixIdentity() {
    return Matrix{};
}

Matrix matrixOrthoLH(float width, float height, float zNear, float zFar) {
    Matrix r;
    r.m[0][0] = 2.0f / width;
    r.m[1][1] = 2.0f / height;
    r.m[2][2] = 1.0f / (zFar - zNear);
    // Maps zNear to 0 and zFar to 1, since z/(far−near) + near/(near−far) = (z−near)/(far−near).
    // For example, with near 0 and far 100, z = 50 goes to 0.5.
    r.m[3][2] = zNear / (zNear - zFar);
    return r;
}

Matrix matrixTranslation(float x, float y, float z) {
    Matrix r;
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

Matrix matrixScaling(float x, float y, float z) {
    Matrix r;
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

Matrix matrixRotationZ(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Matrix r;
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

Matrix matrixMultiply(const Matrix& a, const Matrix& b) {
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            // Entry (i, j) is row i of a times column j of b. For example, translation times
            // scaling scales the translation too.
            for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

Vec4 transformPoint(const Matrix& m, float x, float y, float z) {
    return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
            x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
            x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2],
            x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3]};
}

} // namespace bramble::sys
