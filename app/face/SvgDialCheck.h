// What an SVG dial may hold, checked on its text before Qt SVG reads it. A
// dial is self-contained: it reads nothing but its own file, and what it
// holds is counted into the face's memory budget before anything is built.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <string>

// Elements of an SVG drawing at most, whatever their memory: each one is a
// node Qt SVG builds and visits at every drawing.
inline constexpr std::uint64_t kMostSvgElements = 100000;

// What Qt SVG holds for the drawing, as the check counts it: its elements,
// their text and attributes, and the pixels of its embedded pictures.
struct SvgDialContent {
    std::uint64_t elements = 0;
    std::uint64_t bytes = 0;
    std::uint64_t characters = 0;  // of text, outside style sheets: each one laid out and drawn
};

// The content of `text`, or false with the reason in `reason`: not XML that
// can be read, a reference to anything outside the file (a picture, a style
// sheet, an outside entity), an embedded picture that is not a PNG, JPEG or
// GIF or cannot be read, more than kMostSvgElements elements, or more than
// `budget` bytes. Stops as soon as the drawing is known to be refused.
bool CheckSvgDial(const QByteArray& text, std::uint64_t budget, SvgDialContent& content, std::string& reason);
