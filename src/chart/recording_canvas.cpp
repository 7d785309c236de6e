#include "chart/recording_canvas.h"

#include "chart/display_text.h"

namespace sorvane {

int RecordingCanvas::TextWidth(std::string_view text) const {
  return static_cast<int>(DisplayWidth(text)) * charWidth_;
}

void RecordingCanvas::DrawPieSlice(const CanvasRect& box, CanvasPoint from, CanvasPoint to,
                                   Rgb fill) {
  calls_.emplace_back(std::in_place_type<RecordedPie>, RecordedPie{box, from, to, fill});
}

void RecordingCanvas::DrawRectangle(const CanvasRect& box, Rgb fill) {
  calls_.emplace_back(std::in_place_type<RecordedRectangle>, RecordedRectangle{box, fill});
}

void RecordingCanvas::DrawText(CanvasPoint at, TextAlign align, std::string_view text,
                               const CanvasRect* clip) {
  RecordedText call{at, align, std::string(text), std::nullopt};
  if (clip != nullptr) call.clip = *clip;
  calls_.emplace_back(std::in_place_type<RecordedText>, std::move(call));
}

std::vector<RecordedPie> RecordingCanvas::Pies() const {
  std::vector<RecordedPie> pies;
  for (const RecordedCall& call : calls_)
    if (const auto* pie = std::get_if<RecordedPie>(&call)) pies.push_back(*pie);
  return pies;
}

std::vector<RecordedText> RecordingCanvas::Texts() const {
  std::vector<RecordedText> texts;
  for (const RecordedCall& call : calls_)
    if (const auto* text = std::get_if<RecordedText>(&call)) texts.push_back(*text);
  return texts;
}

}  // namespace sorvane
