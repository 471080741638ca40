/*
 * Checks the matrix helpers in two ways. Points are pushed through transformPoint, and each result
 * component is compared within 1e-5. Raw entries of the ortho and rotation matrices are then read
 * directly. Translation-like terms sit in row 3, so points multiply as row vectors, and the first
 * argument of matrixMultiply is applied first.
 */
#include "system/matrix.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>

namespace bramble::sys {
namespace {

// One table row; name labels the row through SCOPED_TRACE when a component check fails.
struct PointCase {
    std::string name;
    Matrix m;
    float x, y, z;
    Vec4 expected;
};

TEST(Matrix, TransformsPointsAsTheDrawingCodeExpects) {
    const float pi = std::numbers::pi_v<float>;
    // Width 640 scales x by 2/640, so x 320 maps to 1; height 480 maps y 240 to 1. With near 0 and
    // far 1, z passes through unchanged.
    const Matrix ortho = matrixOrthoLH(640, 480, 0, 1);
    // Worked rows: matrixOrthoLH(2, 2, 1, 3) maps z 2 to (2 - 1) / (3 - 1) = 0.5. Scale then
    // translate takes (1, 1) to (2, 2) and then to (7, 2). Translate then scale takes (1, 1) to
    // (6, 1) and then to (12, 2).
    const PointCase cases[] = {
        {"identity", matrixIdentity(), 3, -4, 5, {3, -4, 5, 1}},
        {"translation", matrixTranslation(10, 20, 30), 1, 2, 3, {11, 22, 33, 1}},
        {"scaling", matrixScaling(2, -1, 0.5f), 3, 4, 8, {6, -4, 4, 1}},
        {"rotation turns x toward y", matrixRotationZ(pi / 2), 1, 0, 0, {0, 1, 0, 1}},
        {"rotation turns y toward -x", matrixRotationZ(pi / 2), 0, 1, 0, {-1, 0, 0, 1}},
        {"ortho right edge", ortho, 320, 0, 0, {1, 0, 0, 1}},
        {"ortho top-left corner", ortho, -320, 240, 1, {-1, 1, 1, 1}},
        {"ortho near plane offset", matrixOrthoLH(2, 2, 1, 3), 0, 0, 2, {0, 0, 0.5f, 1}},
        // The first factor applies first: scale, then move.
        {"scale then translate",
         matrixMultiply(matrixScaling(2, 2, 1), matrixTranslation(5, 0, 0)),
         1,
         1,
         0,
         {7, 2, 0, 1}},
        {"translate then scale",
         matrixMultiply(matrixTranslation(5, 0, 0), matrixScaling(2, 2, 1)),
         1,
         1,
         0,
         {12, 2, 0, 1}},
    };
    for (const PointCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec4 p = transformPoint(c.m, c.x, c.y, c.z);
        EXPECT_NEAR(p.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(p.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(p.z, c.expected.z, 1e-5f);
        EXPECT_NEAR(p.w, c.expected.w, 1e-5f);
    }
}

TEST(Matrix, OrthoAndRotationHaveTheClassicLayout) {
    // For width 4, height 8, near 2 and far 6: m[0][0] = 2/4, m[1][1] = 2/8, m[2][2] = 1/(6 - 2),
    // and m[3][2] = -2/(6 - 2). Every entry of a default Matrix left untouched here, including the
    // 1 in m[3][3], must equal the ortho's.
    const Matrix o = matrixOrthoLH(4, 8, 2, 6);
    Matrix expected;
    expected.m[0][0] = 0.5f;
    expected.m[1][1] = 0.25f;
    expected.m[2][2] = 0.25f;
    expected.m[3][2] = -0.5f;
    EXPECT_EQ(o, expected);

    const Matrix r = matrixRotationZ(0.3f);
    // sin in m[0][1] and -sin in m[1][0] turn the x axis toward +y for row vectors, matching the
    // pi/2 rows of the point table.
    EXPECT_FLOAT_EQ(r.m[0][1], std::sin(0.3f));
    EXPECT_FLOAT_EQ(r.m[1][0], -std::sin(0.3f));
    EXPECT_FLOAT_EQ(r.m[0][0], std::cos(0.3f));
    EXPECT_FLOAT_EQ(r.m[1][1], std::cos(0.3f));
}

TEST(Matrix, ProductWithIdentityIsUnchanged) {
    const Matrix a = matrixMultiply(matrixRotationZ(0.7f), matrixTranslation(1, 2, 3));
    // Exact equality is expected: every entry of the product is one entry times 1 plus others
    // times 0, so no rounding can occur.
    EXPECT_EQ(matrixMultiply(a, matrixIdentity()), a);
    EXPECT_EQ(matrixMultiply(matrixIdentity(), a), a);
}

} // namespace
} // namespace bramble::sys
