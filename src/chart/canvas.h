#pragma once
// The one drawing surface of the chart, the status lines and the report. The screen, a
// QImage, a PDF and the printer draw through a QPainter canvas; tests record the calls.

#include <cstdint>
#include <string_view>

namespace sorvane {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;

  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kWhite{255, 255, 255};

struct CanvasPoint {
  int x = 0;
  int y = 0;

  friend bool operator==(const CanvasPoint&, const CanvasPoint&) = default;
};

// Covers the pixels from left up to but not including right, top likewise.
struct CanvasRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  friend bool operator==(const CanvasRect&, const CanvasRect&) = default;
};

// Where the text point sits on the text's box (one line high, as wide as the text).
enum class TextAlign { LeftTop, LeftBottom, RightTop, RightBottom };

class Canvas {
 public:
  virtual ~Canvas() = default;

  // Metrics of the canvas's current font.
  virtual int AverageCharWidth() const = 0;
  // Character height plus external leading.
  virtual int LineHeight() const = 0;
  // How far one line of UTF-8 text reaches.
  virtual int TextWidth(std::string_view text) const = 0;

  // The slice of the ellipse inscribed in box that runs counterclockwise from the radial
  // through from to the radial through to (the same radial twice: the whole ellipse),
  // outlined in black and filled with fill.
  virtual void DrawPieSlice(const CanvasRect& box, CanvasPoint from, CanvasPoint to, Rgb fill) = 0;

  // Outlined in black, filled with fill.
  virtual void DrawRectangle(const CanvasRect& box, Rgb fill) = 0;

  // One line of UTF-8 text in black on an opaque white box; clip, when given, limits
  // what is painted.
  virtual void DrawText(CanvasPoint at, TextAlign align, std::string_view text,
                        const CanvasRect* clip = nullptr) = 0;
};

}  // namespace sorvane
