#pragma once
// A canvas and a legend that remember every call, so tests can assert what was drawn.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "chart/canvas.h"
#include "chart/legend_sink.h"

namespace sorvane {

struct RecordedPie {
  CanvasRect box;
  CanvasPoint from;
  CanvasPoint to;
  Rgb fill;

  friend bool operator==(const RecordedPie&, const RecordedPie&) = default;
};

struct RecordedRectangle {
  CanvasRect box;
  Rgb fill;

  friend bool operator==(const RecordedRectangle&, const RecordedRectangle&) = default;
};

struct RecordedText {
  CanvasPoint at;
  TextAlign align = TextAlign::LeftTop;
  std::string text;
  std::optional<CanvasRect> clip;

  friend bool operator==(const RecordedText&, const RecordedText&) = default;
};

using RecordedCall = std::variant<RecordedPie, RecordedRectangle, RecordedText>;

class RecordingCanvas : public Canvas {
 public:
  RecordingCanvas(int averageCharWidth, int lineHeight)
      : charWidth_(averageCharWidth), lineHeight_(lineHeight) {}

  int AverageCharWidth() const override { return charWidth_; }
  int LineHeight() const override { return lineHeight_; }
  // As in a fixed-pitch font: a column of text is the average character wide.
  int TextWidth(std::string_view text) const override;
  void DrawPieSlice(const CanvasRect& box, CanvasPoint from, CanvasPoint to, Rgb fill) override;
  void DrawRectangle(const CanvasRect& box, Rgb fill) override;
  void DrawText(CanvasPoint at, TextAlign align, std::string_view text,
                const CanvasRect* clip = nullptr) override;

  // Every call in the order it was made.
  const std::vector<RecordedCall>& Calls() const { return calls_; }
  std::vector<RecordedPie> Pies() const;
  std::vector<RecordedText> Texts() const;

 private:
  int charWidth_;
  int lineHeight_;
  std::vector<RecordedCall> calls_;
};

class RecordingLegend : public LegendSink {
 public:
  void Clear() override {
    codes.clear();
    ++clears;
  }
  void SuspendRedraw() override { suspended = true; }
  void ResumeRedraw() override { suspended = false; }
  void Append(std::int32_t code) override { codes.push_back(code); }

  std::vector<std::int32_t> codes;
  int clears = 0;
  bool suspended = false;
};

}  // namespace sorvane
