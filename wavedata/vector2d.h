// A plane vector, used to turn horizontal components.
#pragma once

#include <numbers>
#include <cmath>

class ZQ_Vector2D {
public:
    ZQ_Vector2D(double vx, double vy) : x(vx), y(vy) {}
    // The unit vector (cos, sin) of an angle in degrees.
    explicit ZQ_Vector2D(double degrees)
        : x(std::cos(degrees * std::numbers::pi / 180.0)),
          y(std::sin(degrees * std::numbers::pi / 180.0))
    {
    }
    ZQ_Vector2D(const ZQ_Vector2D&) = default;
    ZQ_Vector2D& operator=(const ZQ_Vector2D&) = default;

    // Turns by -90 degrees in place: (x, y) becomes (y, -x). Returns itself.
    ZQ_Vector2D& TurnClockwise()
    {
        double t = x;
        x = y;
        y = -t;
        return *this;
    }

    double x;
    double y;
};
