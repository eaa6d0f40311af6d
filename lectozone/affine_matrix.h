#pragma once

struct Point {
    double x = 0;
    double y = 0;
};

// A PDF transformation matrix [a b c d e f]: x' = a x + c y + e, y' = b x + d y + f.
struct AffineMatrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }

    // This matrix applied first, then `outer` (PDF's M x CTM).
    AffineMatrix then(const AffineMatrix& outer) const
    {
        return {a * outer.a + b * outer.c,          a * outer.b + b * outer.d,
                c * outer.a + d * outer.c,          c * outer.b + d * outer.d,
                e * outer.a + f * outer.c + outer.e, e * outer.b + f * outer.d + outer.f};
    }
};
