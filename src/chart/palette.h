#pragma once
// The 24 slice colours; slice position p takes colour p modulo 24 in the pie and the legend.

#include <array>
#include <cstddef>

#include "chart/canvas.h"

namespace sorvane {

inline constexpr std::array<Rgb, 24> kPalette{{
    {255, 0, 0},     {0, 255, 0},     {0, 0, 255},     {255, 255, 0},
    {255, 0, 255},   {128, 0, 0},     {0, 128, 0},     {0, 0, 128},
    {128, 0, 128},   {128, 128, 0},   {0, 128, 128},   {128, 128, 128},
    {255, 0, 128},   {255, 128, 128}, {255, 255, 128}, {0, 255, 128},
    {128, 255, 255}, {128, 255, 128}, {0, 128, 255},   {128, 128, 255},
    {255, 128, 255}, {0, 64, 64},     {0, 192, 192},   {64, 0, 64},
}};

inline constexpr Rgb PaletteColour(std::size_t position) { return kPalette[position % kPalette.size()]; }

}  // namespace sorvane
