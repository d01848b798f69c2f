// The clock's size and opacity as the user sets them: SCALE and OPACITY as
// they are used (the file keeps whatever it holds), lengths at a zoom, and
// the steps that the mouse wheel takes them in.
#pragma once

#include <cstdint>

inline constexpr int kLeastScale = 25;
inline constexpr int kMostScale = 400;
inline constexpr int kScaleStep = 10;  // per notch of Ctrl + wheel
// Never fully transparent: a clock nobody can see cannot be right-clicked
// or wheeled back either.
inline constexpr int kLeastOpacity = 10;
inline constexpr int kMostOpacity = 100;
inline constexpr int kOpacityStep = 5;  // per notch of Shift + wheel

// SCALE and OPACITY clamped to what the clock shows.
int ScaleInUse(int scalePercent);
int OpacityInUse(int opacityPercent);

// A length of the picture's own pixels at a zoom, rounded to the nearest
// pixel; never 0 for a picture that has pixels.
int ZoomedLength(int length, int scalePercent);

// One step of the setting per notch of the wheel (an angle of 120 in Qt's
// eighths of a degree). A high-resolution wheel sends parts of a notch;
// they add up until they make one.
class WheelNotches {
public:
    static constexpr int kAnglePerNotch = 120;
    // The whole notches turned with this event and the parts left from
    // earlier ones; positive away from the user.
    int Turn(int angleDelta);

private:
    int rest_ = 0;
};

// The value after `notches` steps of `step`, from what the clock shows now.
int ScaleAfterNotches(int scalePercent, int notches);
int OpacityAfterNotches(int opacityPercent, int notches);
